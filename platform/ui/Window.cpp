/*
 * Keeps the window's subviews in two layers: content (the root screen's view and presented
 * screens' views) below, and overlays above; content is always inserted before the first overlay.
 * It installs the root view controller and runs modal presentation and dismissal for view
 * controllers, wrapping their appearance calls in an AppearanceTransition. Only one timed
 * transition is pending at a time, and each root change, presentation or dismissal first finishes
 * the pending one. It also tracks the first responder and posts keyboard notifications, merges
 * layout and display requests into main-queue calls, and delivers simulated taps and pans to
 * gesture recognizers and controls.
 */
#include "platform/ui/Window.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

Rect mainScreenBounds() {
    const auto& device = Device::current();
    return {0.0, 0.0, device.screenWidth(), device.screenHeight()};
}

// Used as the height of the keyboard frame posted with keyboard notifications.
double keyboardHeight() {
    return Device::current().isPad() ? 264.0 : 216.0;
}

// What stands behind a form sheet: dimmed, and a touch on it does nothing.
class DimmingView : public View {
public:
    using View::View;
    std::string className() const override { return "DimmingView"; }
};

bool isDimmingView(const std::shared_ptr<View>& view) {
    return std::dynamic_pointer_cast<DimmingView>(view) != nullptr;
}

} // namespace

Window::Window() : Window(mainScreenBounds()) {}

Window::Window(const Rect& frame) : View(frame) {
    // Starts hidden through the base call, which makes no appearance calls; makeKeyAndVisible
    // later shows the window and attaches the root.
    View::setHidden(true);
}

Window::~Window() = default;

bool Window::isKeyWindow() const {
    return Application::sharedApplication().keyWindow().get() == this;
}

void Window::makeKeyAndVisible() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    // Made key before being shown, so code run by the appearance calls already sees this window as
    // key.
    Application::sharedApplication().setKeyWindow(self);
    setHidden(false);
}

void Window::setHidden(bool hidden) {
    if (hidden == isHidden())
        return;
    // Keeps the window alive through the appearance callbacks.
    auto self = shared_from_this();
    // The root view is attached before the appearance calls, so it is among the content views that
    // appear.
    if (!hidden)
        attachRootView();
    // Only content views take part; overlays get no appearance calls. The will-calls come before
    // the hidden flag changes, and end makes the did-calls after it.
    AppearanceTransition transition;
    for (const auto& view : contentViews()) {
        if (hidden)
            transition.disappear(view, false);
        else
            transition.appear(view, false);
    }
    View::setHidden(hidden);
    transition.end();
    // Views that wait for a visible window to lay out (tables building their cells) do it now.
    if (!hidden)
        scheduleLayout();
}

void Window::attachRootView() {
    if (!m_root)
        return;
    auto view = m_root->view();
    // Nothing to do when the root has no view or its view is already here. Otherwise it fills the
    // window, resizes with it and sits at index 0, below presented screens and overlays.
    if (!view || view->superview().get() == this)
        return;
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    insertSubview(view, 0);
}

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    // A pending presentation or dismissal is finished first, so it completes against the old root;
    // setting the same root again changes nothing.
    finishTransitions();
    if (controller == m_root)
        return;
    auto self = shared_from_this();
    auto old = m_root;
    // Overlays tied to screens are dismissed only when an existing root is replaced.
    if (old)
        dismissOverlaysOfScreens();
    m_root = controller;
    const bool visible = !isHidden();
    const auto oldContent = contentViews();
    std::shared_ptr<View> newView;
    // Loading the view may run viewDidLoad, which can set another root; that later call has then
    // done the swap, so this one stops. While the window is hidden the new view is not loaded, and
    // showing the window attaches it.
    if (controller && visible) {
        newView = controller->view();
        if (m_root != controller)
            return; // the new root's set-up replaced it already
    }
    // All old content (the old root and any screens it presented) disappears and is removed, and
    // the new view appears in its place at index 0.
    AppearanceTransition transition;
    if (visible) {
        for (const auto& view : oldContent)
            transition.disappear(view, false);
        if (newView)
            transition.appear(newView, false);
    }
    for (const auto& view : oldContent)
        view->removeFromSuperview();
    if (newView) {
        newView->setFrame(bounds());
        newView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        insertSubview(newView, 0);
    }
    transition.end();
    // The old root's presentation links are cleared only after its views have left.
    if (old)
        old->detachPresentation();
}

std::vector<std::shared_ptr<ViewController>> Window::presentationChain() const {
    std::vector<std::shared_ptr<ViewController>> chain;
    // Root first, topmost presented screen last; empty without a root.
    for (auto c = m_root; c; c = c->m_presented)
        chain.push_back(c);
    return chain;
}

std::shared_ptr<ViewController> Window::topPresentedViewController() const {
    auto chain = presentationChain();
    return chain.empty() ? nullptr : chain.back();
}

void Window::addOverlayView(const std::shared_ptr<View>& view, std::function<void()> dismissWithRoot) {
    if (!view)
        return;
    // Overlays whose views are gone are dropped first. A view already registered gets its dismiss
    // callback replaced instead of a second entry, and addSubview puts it on top.
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [](const Overlay& o) { return o.view.expired(); }),
                     m_overlays.end());
    auto it = std::find_if(m_overlays.begin(), m_overlays.end(),
                           [&](const Overlay& o) { return o.view.lock() == view; });
    if (it == m_overlays.end())
        m_overlays.push_back({view, std::move(dismissWithRoot)});
    else
        it->dismissWithRoot = std::move(dismissWithRoot);
    addSubview(view);
}

bool Window::isOverlayView(const View* view) const {
    return std::any_of(m_overlays.begin(), m_overlays.end(),
                       [&](const Overlay& o) { return o.view.lock().get() == view; });
}

void Window::dismissOverlaysOfScreens() {
    // Callbacks are gathered before any runs, because a dismissal can change the overlay list.
    // Each is taken out with exchange so it runs at most once, and only overlays still in this
    // window are dismissed.
    std::vector<std::function<void()>> dismissals;
    for (auto& overlay : m_overlays)
        if (overlay.dismissWithRoot && overlay.view.lock() && overlay.view.lock()->superview().get() == this)
            dismissals.push_back(std::exchange(overlay.dismissWithRoot, nullptr));
    for (const auto& dismiss : dismissals)
        dismiss();
}

size_t Window::contentInsertIndex() const {
    const auto& subs = subviews();
    // Content goes just below the first overlay: subviews [root, overlay] give 1, and with no
    // overlays the index is the end.
    for (size_t i = 0; i < subs.size(); ++i)
        if (isOverlayView(subs[i].get()))
            return i;
    return subs.size();
}

std::vector<std::shared_ptr<View>> Window::contentViews() const {
    std::vector<std::shared_ptr<View>> result;
    for (const auto& view : subviews())
        if (!isOverlayView(view.get()))
            result.push_back(view);
    return result;
}

void Window::startTransition(double duration, std::function<void()> finish) {
    // A zero or negative duration finishes at once, synchronously.
    if (duration <= 0.0) {
        finish();
        return;
    }
    // The timer and finishTransitions both check and set done, so finish runs once, whichever
    // comes first.
    auto pending = std::make_shared<PendingTransition>();
    pending->finish = std::move(finish);
    m_transition = pending;
    m_transitionTimer = RunLoop::after(duration, [pending] {
        if (pending->done)
            return;
        pending->done = true;
        auto f = std::move(pending->finish);
        f();
    });
}

void Window::finishTransitions() {
    if (!m_transition || m_transition->done)
        return;
    auto pending = m_transition;
    pending->done = true;
    auto finish = std::move(pending->finish);
    if (finish)
        finish();
}

void Window::present(const std::shared_ptr<ViewController>& presenter,
                     const std::shared_ptr<ViewController>& presented, bool animated,
                     std::function<void()> completion) {
    // Finishes a pending transition so this one starts from settled views.
    finishTransitions();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    presenter->m_presented = presented;
    presented->m_presenting = presenter;
    presented->m_presentationWindow = self;
    // On anything other than a pad, a form sheet is shown full screen.
    const bool fullScreen = presented->modalPresentationStyle() == ModalPresentationStyle::FullScreen ||
                            !Device::current().isPad();
    // Loading the view may run code that dismisses or replaces this presentation; then nothing
    // more happens.
    auto view = presented->view();
    if (!view || presenter->m_presented != presented)
        return; // the presented screen's set-up undid the presentation
    const Rect b = bounds();
    // A form sheet is centred, with half the spare width and height on each side, and flexible
    // margins keep it centred when the window resizes.
    const Rect target = fullScreen ? b
                                   : Rect((b.width() - kFormSheetSize.width) / 2.0,
                                          (b.height() - kFormSheetSize.height) / 2.0, kFormSheetSize.width,
                                          kFormSheetSize.height);
    view->setAutoresizingMask(fullScreen
                                  ? AutoresizingFlexibleWidth | AutoresizingFlexibleHeight
                                  : AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                                        AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
    // Only a full-screen presentation covers the current content (the root and lower presented
    // views). These views are remembered weakly on the presented screen so dismiss can put them
    // back, and they leave the window when the transition ends.
    std::vector<std::shared_ptr<View>> covered;
    if (fullScreen)
        covered = contentViews();
    presented->m_coveredViews.assign(covered.begin(), covered.end());
    const bool visible = !isHidden();
    // Animation and appearance calls happen only while the window is visible.
    const bool animate = animated && visible;
    auto transition = std::make_shared<AppearanceTransition>();
    if (visible) {
        for (const auto& v : covered)
            transition->disappear(v, animate);
        transition->appear(view, animate);
    }
    std::shared_ptr<View> dimming;
    // A form sheet gets a dimming view directly below it; dismiss finds it there by position.
    if (!fullScreen) {
        dimming = std::make_shared<DimmingView>(b);
        dimming->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(kFormSheetDimming));
        dimming->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        dimming->setAlpha(animate ? 0.0 : 1.0);
        insertSubview(dimming, contentInsertIndex());
    }
    // When animated, the view starts one window height below its target and slides up while the
    // dimming fades in, over kPresentationDuration.
    view->setFrame(animate ? target.offsetBy(0.0, b.height()) : target);
    insertSubview(view, contentInsertIndex());
    if (animate)
        View::animateWithDuration(kPresentationDuration, [&] {
            view->setFrame(target);
            if (dimming)
                dimming->setAlpha(1.0);
        });
    startTransition(animate ? kPresentationDuration : 0.0,
                    [self, covered, transition, completion = std::move(completion)]() mutable {
                        for (const auto& v : covered)
                            if (v->superview() == self)
                                v->removeFromSuperview();
                        transition->end();
                        // The completion is queued on the main queue after the did-calls.
                        if (completion)
                            dispatchMain(std::move(completion));
                    });
}

void Window::dismiss(const std::shared_ptr<ViewController>& presented, bool animated,
                     std::function<void()> completion) {
    finishTransitions();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    std::vector<std::shared_ptr<ViewController>> chain;
    // The screen being dismissed and every screen it presented in turn, bottom first.
    for (auto c = presented; c; c = c->m_presented)
        chain.push_back(c);
    std::vector<std::shared_ptr<View>> leaving;
    // A form sheet's backdrop lies right below it and goes with it.
    std::vector<std::shared_ptr<View>> backdrops;
    // Walked top first. A view counts as leaving only while it is still a subview here, and a
    // dimming view directly below it is its backdrop.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (auto view = (*it)->viewIfLoaded(); view && view->superview() == self) {
            leaving.push_back(view);
            const auto& subs = subviews();
            const auto at = std::find(subs.begin(), subs.end(), view);
            if (at != subs.begin() && at != subs.end() && isDimmingView(*(at - 1)))
                backdrops.push_back(*(at - 1));
        }
    std::vector<std::shared_ptr<View>> restoring;
    // Only the views this presented screen covered, and only those now outside every superview,
    // come back.
    for (const auto& weak : presented->m_coveredViews)
        if (auto view = weak.lock(); view && !view->superview())
            restoring.push_back(view);
    const bool visible = !isHidden();
    // No animation when nothing is on screen to slide away.
    const bool animate = animated && visible && !leaving.empty();
    auto transition = std::make_shared<AppearanceTransition>();
    if (visible) {
        for (const auto& v : leaving)
            transition->disappear(v, animate);
        for (const auto& v : restoring)
            transition->appear(v, animate);
    }
    auto presentedView = presented->viewIfLoaded();
    // Restored views go just below the presented view, so the sliding screen stays above them;
    // when that view is gone they go at the content insertion point.
    for (const auto& v : restoring) {
        if (presentedView && presentedView->superview() == self)
            insertSubviewBelow(v, presentedView);
        else
            insertSubview(v, contentInsertIndex());
    }
    // Only the dismissed screen's own view slides down by one window height; views presented above
    // it stay in place until they are removed at the end.
    if (animate && presentedView)
        View::animateWithDuration(kPresentationDuration, [&] {
            presentedView->setFrame(presentedView->frame().offsetBy(0.0, bounds().height()));
            for (const auto& v : backdrops)
                v->setAlpha(0.0);
        });
    startTransition(animate ? kPresentationDuration : 0.0, [self, leaving, backdrops, transition, presented,
                                                            completion = std::move(completion)]() mutable {
        for (const auto& v : leaving)
            v->removeFromSuperview();
        for (const auto& v : backdrops)
            v->removeFromSuperview();
        transition->end();
        // Presentation links are cleared only after the views are gone; then the completion is
        // queued on the main queue.
        presented->detachPresentation();
        if (completion)
            dispatchMain(std::move(completion));
    });
}

std::shared_ptr<View> Window::firstResponder() const {
    // A responder that has left this window counts as none.
    auto responder = m_firstResponder.lock();
    if (responder && responder->window().get() != this)
        return nullptr;
    return responder;
}

bool Window::makeFirstResponder(const std::shared_ptr<View>& responder, bool force) {
    auto current = firstResponder();
    // Asking for the current responder succeeds without any calls. The request is refused when the
    // new view cannot become first responder or is in another window, when the current one
    // declines to resign (unless forced), or when the new one declines.
    if (current == responder)
        return true;
    if (responder && (!responder->canBecomeFirstResponder() || responder->window().get() != this))
        return false;
    if (current && !force && !current->shouldResignFirstResponder())
        return false;
    if (responder && !responder->shouldBecomeFirstResponder())
        return false;
    const bool keyboardWasUp = current != nullptr;
    // Stored before the resign and become callbacks run, so they see the new responder.
    m_firstResponder = responder;
    if (current)
        current->didResignFirstResponder();
    if (responder)
        responder->didBecomeFirstResponder();
    // Keyboard frame at the window's bottom: a 320 by 480 phone window gives y 264 and height 216.
    // A show is posted only when there was no responder before; a hide only when none is left
    // after the callbacks. Moving between fields posts nothing.
    const Rect b = bounds();
    const KeyboardInfo info{{0.0, b.height() - keyboardHeight(), b.width(), keyboardHeight()}, 0.25};
    if (!keyboardWasUp && responder)
        NotificationCenter::defaultCenter().postNotification(kKeyboardWillShowNotification, info);
    else if (keyboardWasUp && !firstResponder())
        NotificationCenter::defaultCenter().postNotification(kKeyboardWillHideNotification, info);
    return true;
}

void Window::scheduleLayout() {
    // Requests are merged into one main-queue call. The flag is cleared before layout, so a layout
    // that asks again schedules a new pass. The window is held weakly, so a released window is not
    // laid out.
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    std::weak_ptr<View> weak = weak_from_this();
    dispatchMain([weak] {
        if (auto window = std::static_pointer_cast<Window>(weak.lock())) {
            window->m_layoutScheduled = false;
            window->layoutIfNeeded();
        }
    });
}

void Window::scheduleDisplay() {
    // The dirty flag is set even without a handler, so setDisplayHandler can schedule later. While
    // it is set, further requests do nothing until didDisplay clears it.
    if (m_displayDirty)
        return;
    m_displayDirty = true;
    if (!m_displayHandler)
        return;
    std::weak_ptr<View> weak = weak_from_this();
    dispatchMain([weak] {
        auto window = std::static_pointer_cast<Window>(weak.lock());
        if (window && window->m_displayDirty && window->m_displayHandler) {
            // Copied before the call so the handler can replace itself.
            auto handler = window->m_displayHandler;
            handler();
        }
    });
}

void Window::setDisplayHandler(std::function<void()> handler) {
    m_displayHandler = std::move(handler);
    // The flag is cleared so that scheduleDisplay does not return early, and the pending display
    // goes to the new handler.
    if (m_displayDirty && m_displayHandler) {
        m_displayDirty = false;
        scheduleDisplay();
    }
}

void Window::didDisplay() {
    m_displayDirty = false;
}

bool Window::sendTap(Point point) {
    auto hit = hitTest(point);
    if (!hit)
        return false;
    std::shared_ptr<GestureRecognizer> tap;
    // From the hit view up its superviews, the first tap recognizer whose shouldBegin accepts
    // wins. Its location is set first so shouldBegin can read it.
    for (auto v = hit; v && !tap; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (!std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer))
                continue;
            recognizer->m_location = point;
            if (recognizer->shouldBegin()) {
                tap = recognizer;
                break;
            }
        }
    }
    if (tap) {
        tap->setState(GestureRecognizerState::Ended);
        // A recognizer that cancels touches keeps the tap from the views.
        if (tap->cancelsTouchesInView())
            return true;
    }
    // Otherwise the nearest navigation bar, toolbar, web view or control up the chain gets the tap
    // in its own coordinates. A disabled control swallows it, and a text field takes focus instead
    // of sending actions.
    for (auto v = hit; v; v = v->superview()) {
        if (auto bar = std::dynamic_pointer_cast<NavigationBar>(v)) {
            bar->handleTap(bar->convertPointFromView(point, nullptr));
            return true;
        }
        if (auto toolbar = std::dynamic_pointer_cast<Toolbar>(v)) {
            toolbar->handleTap(toolbar->convertPointFromView(point, nullptr));
            return true;
        }
        if (auto web = std::dynamic_pointer_cast<WebView>(v)) {
            web->tapAt(web->convertPointFromView(point, nullptr));
            return true;
        }
        if (auto control = std::dynamic_pointer_cast<Control>(v)) {
            if (!control->isEnabled())
                return true;
            if (auto field = std::dynamic_pointer_cast<TextField>(control))
                field->becomeFirstResponder();
            else
                control->sendActionsForControlEvents(ControlEventTouchUpInside);
            return true;
        }
    }
    // True whenever a view was hit, whether or not anything handled the tap.
    return true;
}

bool Window::sendPan(Point start, Point translation, int steps) {
    auto hit = hitTest(start);
    if (!hit)
        return false;
    // At least one step, so dividing by steps is defined.
    steps = std::max(1, steps);
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(recognizer);
            if (!pan)
                continue;
            pan->m_reference = start;
            // shouldBegin sees the first step's location and zero velocity.
            pan->m_location = {start.x + translation.x / steps, start.y + translation.y / steps};
            pan->m_velocity = {};
            if (!pan->shouldBegin())
                continue;
            // A drag of the whole translation over a quarter of a second.
            pan->m_velocity = {translation.x * 4.0, translation.y * 4.0};
            // Example: translation (0, 100) in 4 steps moves to 25, 50, 75 and 100 below the
            // start, with Began at the first step and Changed after, then Ended; the velocity is
            // (0, 400).
            for (int i = 1; i <= steps; ++i) {
                const Point current{start.x + translation.x * i / steps, start.y + translation.y * i / steps};
                pan->m_location = current;
                pan->setState(i == 1 ? GestureRecognizerState::Began : GestureRecognizerState::Changed);
            }
            pan->setState(GestureRecognizerState::Ended);
            return true;
        }
    }
    // False when no pan recognizer up the chain accepts the drag.
    return false;
}

} // namespace platform
