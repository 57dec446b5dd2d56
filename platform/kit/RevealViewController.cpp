/*
 * Runs the slide-out container: a front host view slides right over a rear host view, and the two
 * child screens are put into those hosts. Every position change goes through moveTo and slide.
 * These lay out for a target x at once, or animate and hold the completion in m_pending until a
 * run-loop timer fires; completePending ends such a slide early and runs its completion, and most
 * public changes call it first. revealRear and hideRear put the rear screen's view into and out of
 * its host and pair its appearance calls, and rearDidReveal ends a begun appearance. Drags and
 * taps arrive through recognisers made on first request.
 */
#include "platform/kit/RevealViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AppearanceTransition.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

namespace platform {

RevealViewController::RevealViewController() = default;

RevealViewController::~RevealViewController() = default;

std::shared_ptr<RevealViewController>
RevealViewController::revealViewControllerOf(const ViewController& screen) {
    // The walk starts at the screen's parent, so a container passed in as the screen itself is not
    // returned.
    for (auto up = screen.parentViewController(); up; up = up->parentViewController())
        if (auto container = std::dynamic_pointer_cast<RevealViewController>(up))
            return container;
    return nullptr;
}

void RevealViewController::loadView() {
    const auto& device = Device::current();
    auto view = std::make_shared<View>(Rect(0.0, 0.0, device.screenWidth(), device.screenHeight()));
    setView(view);
    // The rear host is as wide as the reveal width plus the overdraw; with autoresizing only its
    // height follows the container.
    m_rearView = std::make_shared<View>(Rect(0.0, 0.0, m_rearWidth + m_overdraw, view->bounds().height()));
    m_rearView->setAutoresizingMask(AutoresizingFlexibleHeight);
    view->addSubview(m_rearView);
    m_frontView = std::make_shared<View>(view->bounds());
    m_frontView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    view->addSubview(m_frontView);
    applyShadow();
    if (m_front) {
        auto frontView = m_front->view();
        if (frontView && m_front == frontViewController()) {
            frontView->setFrame(m_frontView->bounds());
            frontView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
            m_frontView->addSubview(frontView);
        }
    }
    // A position set before loading is applied here: the rear is revealed without animation and
    // both hosts are placed for that position.
    if (m_position != FrontViewPosition::Left)
        revealRear(false);
    layoutForFrontX(frontXForPosition(m_position));
}

void RevealViewController::setRearViewController(const std::shared_ptr<ViewController>& controller) {
    if (controller == m_rear)
        return;
    // shared_from_this requires the container to be owned by a shared_ptr; the pointer is passed
    // to didMoveToParentViewController at the end.
    auto self = shared_from_this();
    auto old = m_rear;
    // Containment order: the new child is added, then the old one is told it will leave, the views
    // are swapped, the old one is removed, and the new one is told last.
    if (controller)
        addChildViewController(controller);
    if (old)
        old->willMoveToParentViewController(nullptr);
    // A revealed rear is hidden and revealed again without animation, so the new rear screen's
    // view takes the old one's place with paired disappear and appear calls.
    const bool shown = m_rearShown;
    if (shown)
        hideRear(false);
    m_rear = controller;
    if (shown) {
        revealRear(false);
        // No slide is running here, so the begun appearance is ended at once.
        rearDidReveal();
    }
    if (old)
        old->removeFromParentViewController();
    if (controller)
        controller->didMoveToParentViewController(self);
}

void RevealViewController::setFrontViewController(const std::shared_ptr<ViewController>& controller) {
    // Any running slide is finished, and its completion run, before the swap.
    completePending();
    replaceFront(controller);
}

void RevealViewController::replaceFront(const std::shared_ptr<ViewController>& controller) {
    if (controller == m_front)
        return;
    auto self = shared_from_this();
    auto old = m_front;
    if (controller)
        addChildViewController(controller);
    if (old)
        old->willMoveToParentViewController(nullptr);
    m_front = controller;
    if (m_frontView) {
        // The new screen's view is loaded if needed; the old one's view is only looked at if it is
        // already loaded.
        auto newView = controller ? controller->view() : nullptr;
        auto oldView = old ? old->viewIfLoaded() : nullptr;
        // The old view is removed only if it still sits in the front host.
        const bool oldInFront = oldView && oldView->superview() == m_frontView;
        if (newView) {
            newView->setFrame(m_frontView->bounds());
            newView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        }
        AppearanceTransition transition;
        // Appearance calls are made only while the container is in a visible window.
        if (isOnScreen()) {
            if (oldInFront)
                transition.disappear(oldView, false);
            if (newView)
                transition.appear(newView, false);
        }
        if (oldInFront)
            oldView->removeFromSuperview();
        // The view is added only if this controller is still the front after the appearance calls.
        if (newView && m_front == controller)
            m_frontView->addSubview(newView);
        transition.end();
    }
    if (old)
        old->removeFromParentViewController();
    if (controller)
        controller->didMoveToParentViewController(self);
}

void RevealViewController::pushFrontViewController(const std::shared_ptr<ViewController>& controller,
                                                   bool animated) {
    completePending();
    if (!controller)
        return;
    // Before the views exist, or while the front is closed, a push is a plain replace with no
    // movement.
    if (!m_frontView || m_position == FrontViewPosition::Left) {
        replaceFront(controller);
        return;
    }
    const double duration = animated ? m_toggleDuration : 0.0;
    // With the default 0.3 s, the front moves to RightMost over 0.24 s, is swapped, and then
    // slides to Left over 0.3 s; unanimated, both steps run at once.
    moveTo(FrontViewPosition::RightMost, duration * kPushPauseFraction, [this, controller, duration] {
        replaceFront(controller);
        moveTo(FrontViewPosition::Left, duration, [this, duration] { hideRear(duration > 0.0); });
    });
}

void RevealViewController::setFrontViewPosition(FrontViewPosition position, bool animated) {
    completePending();
    // Without views only the stored position changes; loadView applies it later.
    if (!m_frontView) {
        m_position = position;
        return;
    }
    if (position == m_position)
        return;
    // Opening from closed puts the rear screen in before the slide starts, so it is visible during
    // the move.
    if (m_position == FrontViewPosition::Left)
        revealRear(animated);
    // On arrival, closing takes the rear screen out, while opening ends its appearance.
    moveTo(position, animated ? m_toggleDuration : 0.0, [this, position, animated] {
        if (position == FrontViewPosition::Left)
            hideRear(animated);
        else
            rearDidReveal();
    });
}

void RevealViewController::revealToggleAnimated(bool animated) {
    completePending();
    // Only a closed front opens, to Right; Right and RightMost both close.
    setFrontViewPosition(
        m_position == FrontViewPosition::Left ? FrontViewPosition::Right : FrontViewPosition::Left, animated);
}

void RevealViewController::revealToggle(const Sender&) {
    revealToggleAnimated(true);
}

double RevealViewController::frontXForPosition(FrontViewPosition position) const {
    switch (position) {
    case FrontViewPosition::Left:
        return 0.0;
    case FrontViewPosition::Right:
        return m_rearWidth;
    case FrontViewPosition::RightMost:
        return m_rearWidth + m_overdraw;
    }
    // Reached only for a value outside the three enumerators.
    return 0.0;
}

void RevealViewController::layoutForFrontX(double x) {
    auto view = viewIfLoaded();
    if (!view || !m_frontView)
        return;
    const Rect b = view->bounds();
    m_frontView->setFrame({x, 0.0, b.width(), b.height()});
    // Progress is 0 when closed and 1 at the reveal width or beyond, and the rear host moves from
    // minus the displacement to 0 with it. With width 260 and displacement 40, x 130 gives
    // progress 0.5 and a rear x of -20. A zero width counts as fully open.
    const double progress = m_rearWidth > 0.0 ? std::clamp(x / m_rearWidth, 0.0, 1.0) : 1.0;
    m_rearView->setFrame({-m_displacement * (1.0 - progress), 0.0, m_rearWidth + m_overdraw, b.height()});
    // The shadow path follows the front host's bounds on every layout.
    m_frontView->layer().setShadowPath(m_frontView->bounds());
}

void RevealViewController::moveTo(FrontViewPosition position, double duration,
                                  std::function<void()> completion) {
    // The position is recorded before the slide ends, so frontViewPosition and the tap recogniser
    // already see the target.
    m_position = position;
    slide(frontXForPosition(position), duration, std::move(completion));
}

void RevealViewController::slide(double x, double duration, std::function<void()> completion) {
    // A zero or negative duration, or no front host, lays out and runs the completion
    // synchronously without touching m_pending.
    if (duration <= 0.0 || !m_frontView) {
        layoutForFrontX(x);
        if (completion)
            completion();
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->completion = std::move(completion);
    // Replacing m_pending makes any earlier timer find a different Pending and do nothing.
    m_pending = pending;
    AnimationOptions options;
    options.curve = m_animationType == RevealToggleAnimationType::EaseOut ? AnimationCurve::EaseOut
                                                                          : AnimationCurve::EaseInOut;
    // The animation moves the views; the timer below, not the animation, decides when the
    // completion runs.
    View::animateWithDuration(duration, 0.0, options, [&] { layoutForFrontX(x); });
    std::weak_ptr<RevealViewController> weak =
        std::static_pointer_cast<RevealViewController>(shared_from_this());
    // The timer holds only a weak pointer, so a destroyed container skips the completion.
    // m_pending is cleared before the call, so a completion that starts another slide installs a
    // fresh one.
    m_slideTimer = RunLoop::after(duration, [weak, pending] {
        auto self = weak.lock();
        if (!self || self->m_pending != pending)
            return;
        self->m_pending.reset();
        auto done = std::move(pending->completion);
        if (done)
            done();
    });
}

void RevealViewController::completePending() {
    // Keeps a shared-owned container alive while completions run.
    auto self = weak_from_this().lock();
    // Loops because a completion can start another slide, as the second step of a push does, which
    // is then completed too.
    while (m_pending) {
        auto pending = m_pending;
        m_pending.reset();
        // The slide ends where it was going, without the rest of its animation.
        if (m_frontView)
            layoutForFrontX(m_frontView->frame().origin.x);
        auto done = std::move(pending->completion);
        if (done)
            done();
    }
}

bool RevealViewController::isOnScreen() const {
    auto view = viewIfLoaded();
    return view && view->isInVisibleWindow();
}

void RevealViewController::revealRear(bool animated) {
    // Does nothing if already shown, with no rear screen, or before the rear host exists.
    if (m_rearShown || !m_rear || !m_rearView)
        return;
    // The flag is set even when the rear screen has no view, so hideRear can still clear it.
    m_rearShown = true;
    auto rearView = m_rear->view();
    if (!rearView || m_rear != rearViewController())
        return;
    rearView->setFrame(m_rearView->bounds());
    rearView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The appearance begins only in a visible window, and m_rearAppearing records that
    // rearDidReveal owes the matching end.
    if (isOnScreen()) {
        m_rear->beginAppearanceTransition(true, animated);
        m_rearAppearing = true;
    }
    m_rearView->addSubview(rearView);
}

void RevealViewController::rearDidReveal() {
    if (!m_rearAppearing)
        return;
    m_rearAppearing = false;
    if (m_rear)
        m_rear->endAppearanceTransition();
}

void RevealViewController::hideRear(bool animated) {
    if (!m_rearShown)
        return;
    m_rearShown = false;
    rearDidReveal(); // a reveal that never settled still gets its did-call, so the calls stay paired
    if (!m_rear)
        return;
    auto rearView = m_rear->viewIfLoaded();
    // Nothing more is done if the rear screen's view is not in the rear host.
    if (!rearView || rearView->superview() != m_rearView)
        return;
    const bool onScreen = isOnScreen();
    // Disappearance begins and ends around the removal straight away, even when animated is true.
    if (onScreen)
        m_rear->beginAppearanceTransition(false, animated);
    rearView->removeFromSuperview();
    if (onScreen)
        m_rear->endAppearanceTransition();
}

void RevealViewController::setRearViewRevealWidth(double width) {
    // Negative widths become 0; the running slide is completed and both hosts are laid out again
    // for the current position.
    m_rearWidth = std::max(0.0, width);
    completePending();
    layoutForFrontX(frontXForPosition(m_position));
}

void RevealViewController::setRearViewRevealOverdraw(double overdraw) {
    m_overdraw = std::max(0.0, overdraw);
    completePending();
    layoutForFrontX(frontXForPosition(m_position));
}

void RevealViewController::setRearViewRevealDisplacement(double displacement) {
    // Not clamped: a negative displacement puts the rear host to the right of 0 while the front
    // opens.
    m_displacement = displacement;
    completePending();
    layoutForFrontX(frontXForPosition(m_position));
}

void RevealViewController::applyShadow() {
    // Before loading there is nothing to style; loadView applies the stored shadow values.
    if (!m_frontView)
        return;
    Layer& layer = m_frontView->layer();
    layer.setShadowColor(m_shadowColor);
    layer.setShadowOpacity(m_shadowOpacity);
    layer.setShadowRadius(m_shadowRadius);
    layer.setShadowOffset(m_shadowOffset);
    layer.setShadowPath(m_frontView->bounds());
}

void RevealViewController::setFrontViewShadowRadius(double radius) {
    m_shadowRadius = radius;
    applyShadow();
}

void RevealViewController::setFrontViewShadowOffset(Size offset) {
    m_shadowOffset = offset;
    applyShadow();
}

void RevealViewController::setFrontViewShadowOpacity(double opacity) {
    m_shadowOpacity = opacity;
    applyShadow();
}

void RevealViewController::setFrontViewShadowColor(const Color& color) {
    m_shadowColor = color;
    applyShadow();
}

std::shared_ptr<TapGestureRecognizer> RevealViewController::tapGestureRecognizer() {
    // Loads the container's view so the front host exists; if there is still no front host, null
    // is returned and nothing is made.
    view();
    if (!m_tap && m_frontView) {
        std::weak_ptr<RevealViewController> weak =
            std::static_pointer_cast<RevealViewController>(shared_from_this());
        m_tap = std::make_shared<TapGestureRecognizer>();
        // Only an open front closes by a tap; a closed one leaves the tap to its screen.
        m_tap->setShouldBeginHandler([weak](GestureRecognizer&) {
            auto self = weak.lock();
            return self && self->m_position != FrontViewPosition::Left;
        });
        m_tap->addAction([weak](const Sender& sender) {
            if (auto self = weak.lock())
                self->handleTap(sender);
        });
        m_frontView->addGestureRecognizer(m_tap);
    }
    return m_tap;
}

std::shared_ptr<PanGestureRecognizer> RevealViewController::panGestureRecognizer() {
    view();
    if (!m_pan && m_frontView) {
        std::weak_ptr<RevealViewController> weak =
            std::static_pointer_cast<RevealViewController>(shared_from_this());
        m_pan = std::make_shared<PanGestureRecognizer>();
        m_pan->setShouldBeginHandler([weak](GestureRecognizer& recognizer) {
            auto self = weak.lock();
            if (!self || !self->m_frontView)
                return false;
            // This handler is installed only on the pan recogniser, so the cast holds.
            auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
            const Point moved = pan.translationInView(self->m_frontView);
            // Begins only when the horizontal movement is non-zero and not smaller than the
            // vertical; a drag of (5, 8) is refused and one of (8, 5) is accepted.
            if (moved.x == 0.0 || std::fabs(moved.x) < std::fabs(moved.y))
                return false; // only horizontal drags
            if (self->m_draggableBorderWidth > 0.0) {
                // The start is the current location minus the translation: with a border of 20, a
                // touch now at x 30 after moving 15 started at 15 and is accepted.
                const double startX = pan.locationInView(self->m_frontView).x - moved.x;
                if (startX < 0.0 || startX > self->m_draggableBorderWidth)
                    return false;
            }
            return true;
        });
        m_pan->addAction([weak](const Sender& sender) {
            if (auto self = weak.lock())
                self->handlePan(sender);
        });
        m_frontView->addGestureRecognizer(m_pan);
    }
    return m_pan;
}

void RevealViewController::handleTap(const Sender&) {
    setFrontViewPosition(FrontViewPosition::Left, true);
}

bool RevealViewController::pressKey(Key key) {
    // Escape acts only once the tap recogniser has been made and the front is open; otherwise the
    // key is reported unhandled.
    if (key != Key::Escape || !m_tap || m_position == FrontViewPosition::Left)
        return false;
    handleTap(Sender{});
    return true;
}

void RevealViewController::handlePan(const Sender&) {
    if (!m_pan || !m_frontView)
        return;
    const double dragged = m_pan->translationInView(m_frontView).x;
    const double rightMost = m_rearWidth + m_overdraw;
    switch (m_pan->state()) {
    case GestureRecognizerState::Began:
        // A running slide is finished so the drag starts from a settled x.
        completePending();
        m_panStartX = m_frontView->frame().origin.x;
        [[fallthrough]];
    case GestureRecognizerState::Changed: {
        // The front follows the finger, clamped to between 0 and the width plus the overdraw. The
        // rear screen is put in as soon as x leaves 0, and revealRear ignores repeats.
        const double x = std::clamp(m_panStartX + dragged, 0.0, rightMost);
        if (x > 0.0)
            revealRear(true);
        layoutForFrontX(x);
        break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
        const double x = m_frontView->frame().origin.x;
        const double velocity = m_pan->velocityInView(m_frontView).x;
        FrontViewPosition target;
        // A release faster than 250 points per second goes by direction: leftward closes, and
        // rightward opens to Right, or to RightMost when already past the width with overdraw and
        // no bounce-back.
        if (std::fabs(velocity) > kFlickVelocity) {
            if (velocity < 0.0)
                target = FrontViewPosition::Left;
            else
                target = x > m_rearWidth && m_overdraw > 0.0 && !m_bounceBackOnOverdraw
                             ? FrontViewPosition::RightMost
                             : FrontViewPosition::Right;
        } else if (m_overdraw > 0.0 && x > m_rearWidth + m_overdraw / 2.0) {
            // A slow release beyond the width plus half the overdraw, 290 with the defaults, stays
            // in the overdraw only when bounce-back is off.
            target = m_bounceBackOnOverdraw ? FrontViewPosition::Right : FrontViewPosition::RightMost;
        } else {
            // Otherwise the front opens when at least half the width out, 130 by default, and
            // closes when below that; x 0 always closes.
            target = x >= m_rearWidth / 2.0 && x > 0.0 ? FrontViewPosition::Right : FrontViewPosition::Left;
        }
        if (target != FrontViewPosition::Left)
            revealRear(true);
        const double distance = std::fabs(frontXForPosition(target) - x);
        const double duration =
            m_rearWidth > 0.0 ? m_toggleDuration * std::min(1.0, distance / m_rearWidth) : 0.0;
        // On arrival the rear screen is taken out when closed, and its appearance is ended when
        // open, as in setFrontViewPosition.
        moveTo(target, duration, [this, target] {
            if (target == FrontViewPosition::Left)
                hideRear(true);
            else
                rearDidReveal();
        });
        break;
    }
    default:
        break;
    }
}

} // namespace platform
