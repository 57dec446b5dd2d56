/*
 * Keeps a stack of screens as this controller's children and shows the top one below a navigation
 * bar, sliding sideways between screens. Push, pop and pop-to-root each build a new list and pass
 * it to setViewControllers. That method works out which screens leave and which arrive, and
 * updates the bar's items. It then either settles at once or stores a PendingTransition, which
 * ends when its timer fires, when a later stack change arrives, or when finishTransition is
 * called. loadView wires the bar's back action and a left-edge pan to popViewControllerAnimated.
 */
#include "platform/ui/NavigationController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// How far from the left edge, in points, a pan may start and still become an interactive pop.
constexpr double kPopEdgeWidth = 20.0;

bool contains(const std::vector<std::shared_ptr<ViewController>>& list,
              const std::shared_ptr<ViewController>& c) {
    return std::find(list.begin(), list.end(), c) != list.end();
}

} // namespace

NavigationController::NavigationController() {
    const auto& device = Device::current();
    // The bar is made before any view exists, so it starts at the screen's width; loadView gives
    // it the view's own width.
    m_navigationBar = std::make_shared<NavigationBar>(
        Rect(0.0, kStatusBarHeight, device.screenWidth(), NavigationBar::kHeight));
    m_navigationBar->setAutoresizingMask(AutoresizingFlexibleWidth);
}

NavigationController::~NavigationController() = default;

Rect NavigationController::contentFrame() const {
    // Uses the screen when no view is loaded, so the frame can be asked for before loadView.
    const Rect b = viewIfLoaded()
                       ? viewIfLoaded()->bounds()
                       : Rect(0.0, 0.0, Device::current().screenWidth(), Device::current().screenHeight());
    const double top = kStatusBarHeight + NavigationBar::kHeight;
    // The height is clamped at zero, so a view shorter than the status bar plus the bar gives an
    // empty frame rather than a negative one.
    return {0.0, top, b.width(), std::max(0.0, b.height() - top)};
}

void NavigationController::loadView() {
    const auto& device = Device::current();
    auto view = std::make_shared<View>(Rect(0.0, 0.0, device.screenWidth(), device.screenHeight()));
    setView(view);
    m_navigationBar->setFrame({0.0, kStatusBarHeight, view->bounds().width(), NavigationBar::kHeight});
    view->addSubview(m_navigationBar);
    // The closures hold the controller weakly because the bar and the recognizer are its own
    // members, so a strong capture would keep it alive through itself.
    std::weak_ptr<NavigationController> weak =
        std::static_pointer_cast<NavigationController>(shared_from_this());
    m_navigationBar->m_onBack = [weak] {
        if (auto self = weak.lock())
            self->popViewControllerAnimated(true);
    };
    m_popRecognizer = std::make_shared<PanGestureRecognizer>();
    // A pop may begin only with a screen to go back to and a touch within kPopEdgeWidth of the
    // left edge; a touch at x 25 is refused.
    m_popRecognizer->setShouldBeginHandler([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        return self && self->viewControllers().size() > 1 &&
               recognizer.locationInView(self->viewIfLoaded()).x <= kPopEdgeWidth;
    });
    m_popRecognizer->addTarget(std::static_pointer_cast<NavigationController>(shared_from_this()),
                               &NavigationController::interactivePop);
    view->addGestureRecognizer(m_popRecognizer);
    // A stack that was set before the view loaded gets its top screen placed here, without any
    // transition.
    if (auto top = topViewController()) {
        auto topView = top->view();
        topView->setFrame(contentFrame());
        topView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        view->insertSubviewBelow(topView, m_navigationBar);
    }
}

std::shared_ptr<PanGestureRecognizer> NavigationController::interactivePopGestureRecognizer() {
    // Called only to load the view, since the recognizer is made in loadView.
    view();
    return m_popRecognizer;
}

void NavigationController::interactivePop(const Sender&) {
    // Acts only when the pan ends, and pops only after a rightward move of more than 30% of the
    // width: more than 96 points on a 320-point view.
    if (!m_popRecognizer || m_popRecognizer->state() != GestureRecognizerState::Ended)
        return;
    auto view = viewIfLoaded();
    if (view && m_popRecognizer->translationInView(view).x > view->bounds().width() * 0.3)
        popViewControllerAnimated(true);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

bool NavigationController::isTransitioning() const {
    // The timer's own completion sets done without clearing m_transition, so a finished transition
    // may still be stored here.
    return m_transition && !m_transition->done;
}

void NavigationController::finishTransition() {
    if (isTransitioning())
        completeTransition(m_transition, true);
}

std::shared_ptr<AppearanceTransition>
NavigationController::completeTransition(const std::shared_ptr<PendingTransition>& pending,
                                         bool endAppearance) {
    // done is set before anything runs, so the timer and finishTransition skip this transition
    // afterwards.
    pending->done = true;
    auto settleViews = std::move(pending->settleViews);
    auto appearance = std::move(pending->appearance);
    auto settleContainment = std::move(pending->settleContainment);
    // Views settle first, did-calls come second, and containment comes last. With endAppearance
    // false, the appearance is returned un-ended for the caller to end later.
    if (settleViews)
        settleViews();
    if (endAppearance && appearance)
        appearance->end();
    if (settleContainment)
        settleContainment();
    return appearance;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
    std::vector<std::shared_ptr<ViewController>> stack;
    // Nulls, this controller and repeats are dropped, and each screen keeps its first place: [A,
    // B, A, null] becomes [A, B].
    for (const auto& c : controllers)
        if (c && c.get() != this && !contains(stack, c))
            stack.push_back(c);
    if (stack.empty()) {
        Log::write("A navigation controller needs at least one screen");
        return;
    }
    // A push under way whose screen leaves the stack is cancelled, not finished: that screen never
    // appeared. Its views and containment settle now; the did-calls of its transition come after
    // the new transition began, so that only those of screens it leaves alone still count.
    std::shared_ptr<AppearanceTransition> cancelled;
    if (isTransitioning()) {
        // A pop has no pushed screen, and a pushed screen that has expired locks to null, so both
        // are finished rather than cancelled.
        auto pushed = m_transition->pushed.lock();
        if (pushed && !contains(stack, pushed))
            cancelled = completeTransition(m_transition, false);
        else
            finishTransition();
    }
    // std::exchange makes the cancelled push's end run at most once, at whichever point is reached
    // first: the early return, or after the new disappear and appear calls.
    auto endCancelled = [&cancelled] {
        if (cancelled)
            std::exchange(cancelled, nullptr)->end();
    };
    auto self = std::static_pointer_cast<NavigationController>(shared_from_this());
    const auto oldStack = childViewControllers();
    const auto oldTop = topViewController();
    const auto newTop = stack.back();
    // A new top that was not already on the stack is a push and slides in from the right; any
    // other new top slides in from the left.
    const bool push = !contains(oldStack, newTop);

    std::vector<std::shared_ptr<ViewController>> removed, added;
    for (const auto& c : oldStack)
        if (!contains(stack, c))
            removed.push_back(c);
    for (const auto& c : stack)
        if (!contains(oldStack, c))
            added.push_back(c);
    // Leaving screens hear willMove before the stack changes, and new screens become children.
    // Their removal and didMove wait for finishContainment.
    for (const auto& c : removed)
        c->willMoveToParentViewController(nullptr);
    for (const auto& c : added)
        addChildViewController(c);
    // The stack is the new list at once; screens on their way out keep their parent until the end.
    m_children = stack;

    // Captures by value so it can run from the stored transition after this call returns.
    auto finishContainment = [self, removed, added] {
        for (const auto& c : removed)
            c->removeFromParentViewController();
        for (const auto& c : added)
            c->didMoveToParentViewController(self);
    };
    std::vector<std::shared_ptr<NavigationItem>> items;
    for (const auto& c : stack)
        items.push_back(c->navigationItem());
    m_navigationBar->setItems(items);

    auto container = viewIfLoaded();
    // With no view, or with an unchanged top (say [A, B] becomes [A, C, B]), nothing slides and
    // containment finishes at once.
    if (!container || oldTop == newTop) {
        endCancelled();
        finishContainment();
        return;
    }
    const bool visible = container->isInVisibleWindow();
    // Off screen, nothing animates and the transition gets no appearance calls.
    const bool animate = animated && visible;
    auto newView = newTop->view();
    const Rect content = contentFrame();
    newView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto transition = std::make_shared<AppearanceTransition>();
    if (visible) {
        if (oldTop)
            transition->disappear(oldTop, animate);
        transition->appear(newTop, animate);
    }
    endCancelled();
    const double width = content.width();
    // An animated push starts the new view one width to the right, and a pop starts it 30% to the
    // left: x 320 or x -96 on a 320-point view.
    newView->setFrame(animate ? content.offsetBy(push ? width : -width * 0.3, 0.0) : content);
    container->insertSubviewBelow(newView, m_navigationBar);
    auto oldView = oldTop ? oldTop->viewIfLoaded() : nullptr;
    if (animate) {
        View::animateWithDuration(kTransitionDuration, [&] {
            newView->setFrame(content);
            if (oldView)
                oldView->setFrame(content.offsetBy(push ? -width * 0.3 : width, 0.0));
        });
    }
    auto pending = std::make_shared<PendingTransition>();
    // Removes the old view only if it is still in this container, and resets its frame so the
    // slide's offset is gone when it returns.
    pending->settleViews = [oldView, container, content] {
        if (oldView && oldView->superview() == container) {
            oldView->removeFromSuperview();
            oldView->setFrame(content);
        }
    };
    pending->appearance = transition;
    pending->settleContainment = finishContainment;
    if (push)
        pending->pushed = newTop;
    if (!animate) {
        completeTransition(pending, true);
        return;
    }
    // Stored so that a later change or finishTransition can end it; otherwise the timer ends it
    // after kTransitionDuration.
    m_transition = pending;
    m_transitionTimer = RunLoop::after(kTransitionDuration, [pending] {
        if (!pending->done)
            completeTransition(pending, true);
    });
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    if (!controller)
        return;
    auto stack = viewControllers();
    // A screen already on the stack is refused, not moved.
    if (contains(stack, controller)) {
        Log::write("A screen that is already in the navigation stack cannot be pushed again");
        return;
    }
    stack.push_back(controller);
    setViewControllers(stack, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    auto stack = viewControllers();
    // The root is never popped: with fewer than two screens, nothing changes and null is returned.
    if (stack.size() < 2)
        return nullptr;
    auto popped = stack.back();
    stack.pop_back();
    setViewControllers(stack, animated);
    return popped;
}

std::vector<std::shared_ptr<ViewController>>
NavigationController::popToRootViewControllerAnimated(bool animated) {
    auto stack = viewControllers();
    if (stack.size() < 2)
        return {};
    // Returns the screens above the root from bottom to top; a single setViewControllers call
    // removes them all in one transition.
    std::vector<std::shared_ptr<ViewController>> popped(stack.begin() + 1, stack.end());
    setViewControllers({stack.front()}, animated);
    return popped;
}

} // namespace platform
