#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ViewController;

// The screen's window: shows its root screen and the screens presented over it, holds the
// keyboard focus, and receives the user's touches (from the display or the test driver).
// Overlays (alerts, toasts) stay above every screen.
class Window : public View {
public:
    // As large as the main screen.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    std::string className() const override { return "Window"; }

    // Replacing the root makes the old root and everything it presented leave the screen at once
    // and drops them, with the overlays that belong to them; the new root appears. A hidden window shows its
    // root when made visible.
    std::shared_ptr<ViewController> rootViewController() const { return m_root; }
    void setRootViewController(const std::shared_ptr<ViewController>& controller);
    // Shows the window and makes it the application's key window.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;

    // The root and then each screen presented in turn.
    std::vector<std::shared_ptr<ViewController>> presentationChain() const;
    // The screen on top: the last of the presentation chain.
    std::shared_ptr<ViewController> topPresentedViewController() const;

    // Views above every screen; removed with removeFromSuperview. An overlay that belongs to the
    // screens shown (an alert, a date sheet) comes with its dismissal, which takes it away without
    // calling its handlers: replacing the root runs it, so that nothing acts for screens that went.
    void addOverlayView(const std::shared_ptr<View>& view, std::function<void()> dismissWithRoot = {});
    bool isOverlayView(const View* view) const;

    // The view that has the keyboard focus, if any.
    std::shared_ptr<View> firstResponder() const;
    bool isKeyboardVisible() const { return firstResponder() != nullptr; }

    // A tap at the point (window coordinates): the deepest tap recogniser of the touched view
    // and its superviews that may begin recognises it; unless it cancels touches, the nearest
    // control gets touch-up-inside (a text field takes the focus), a navigation bar its item, a
    // web view the link under the point.
    // False when nothing takes touches there.
    bool sendTap(Point point);
    // A one-finger drag from the point by the translation, in steps: the deepest pan recogniser
    // that may begin goes through began, changed and ended. False when none took it.
    bool sendPan(Point start, Point translation, int steps = 4);

    // Painting: whether a view of the window was marked as needing display since the front end
    // last painted it. The front end's handler runs on the main queue, after the work that made
    // the first mark, once each time the window turns dirty; it paints and calls didDisplay.
    bool isDisplayDirty() const { return m_displayDirty; }
    void setDisplayHandler(std::function<void()> handler);
    void didDisplay();

    // Ends a running presentation or root transition at once.
    void finishTransitions();

    // Transitions of modal presentations take this long when animated.
    static constexpr double kPresentationDuration = 0.3;
    // The size of a form sheet on a tablet, shown over a backdrop of black at this opacity that
    // dims what stands behind and takes its touches without acting.
    static constexpr Size kFormSheetSize{540.0, 620.0};
    static constexpr double kFormSheetDimming = 0.4;

private:
    friend class View;
    friend class ViewController;

    bool makeFirstResponder(const std::shared_ptr<View>& responder, bool force);
    void scheduleLayout();
    void scheduleDisplay();
    void attachRootView();
    size_t contentInsertIndex() const;
    std::vector<std::shared_ptr<View>> contentViews() const;
    void present(const std::shared_ptr<ViewController>& presenter,
                 const std::shared_ptr<ViewController>& presented, bool animated,
                 std::function<void()> completion);
    void dismiss(const std::shared_ptr<ViewController>& presented, bool animated,
                 std::function<void()> completion);
    void startTransition(double duration, std::function<void()> finish);

    struct PendingTransition {
        bool done = false;
        std::function<void()> finish;
    };

    std::shared_ptr<ViewController> m_root;
    bool m_rootAttached = false;
    struct Overlay {
        std::weak_ptr<View> view;
        std::function<void()> dismissWithRoot;
    };

    void dismissOverlaysOfScreens();

    std::vector<Overlay> m_overlays;
    std::weak_ptr<View> m_firstResponder;
    bool m_layoutScheduled = false;
    bool m_displayDirty = true;
    std::function<void()> m_displayHandler;
    std::shared_ptr<PendingTransition> m_transition;
    DelayedCall m_transitionTimer;
};

} // namespace platform
