#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace platform {

class NavigationBar;
class PanGestureRecognizer;
class View;

// A stack of screens under a navigation bar: the screen on top is shown below the bar; pushing
// and popping move screens on and off the stack (animated ones by the platform clock). The
// stack is its children.
class NavigationController : public ViewController {
public:
    // The bar is made here, with the looks of the navigation bar appearance proxy.
    NavigationController();
    ~NavigationController() override;

    template <class T = NavigationController>
    static std::shared_ptr<T> withRootViewController(const std::shared_ptr<ViewController>& root) {
        auto navigation = std::make_shared<T>();
        navigation->setViewControllers({root}, false);
        return navigation;
    }

    std::vector<std::shared_ptr<ViewController>> viewControllers() const { return childViewControllers(); }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
    std::shared_ptr<ViewController> topViewController() const;
    // The screen presented over the top one, or the top one.
    std::shared_ptr<ViewController> visibleViewController() const;
    virtual void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    // The popped screen, or nothing when only the root is left.
    virtual std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);

    const std::shared_ptr<NavigationBar>& navigationBar() const { return m_navigationBar; }
    // The swipe from the left edge that goes back; made with the view.
    std::shared_ptr<PanGestureRecognizer> interactivePopGestureRecognizer();

    bool isTransitioning() const;
    // Ends a running push or pop at once. A push whose screen is popped or replaced while it runs
    // is cancelled instead: its screen gets viewWillDisappear and viewDidDisappear after its
    // viewWillAppear, never viewDidAppear.
    void finishTransition();

    void loadView() override;

    static constexpr double kTransitionDuration = 0.35;
    static constexpr double kStatusBarHeight = 20.0;
    // Screens of the stack lie below the status bar and the navigation bar.
    Rect contentFrame() const;

private:
    // A push or pop under way: what its end does, in this order.
    struct PendingTransition {
        bool done = false;
        std::function<void()> settleViews;
        std::shared_ptr<AppearanceTransition> appearance;
        std::function<void()> settleContainment;
        // The screen a push brings, which a cancelled push must not claim appeared.
        std::weak_ptr<ViewController> pushed;
    };

    // Settles the transition's views and containment; gives its did-calls when asked, else
    // returns them for later.
    static std::shared_ptr<AppearanceTransition>
    completeTransition(const std::shared_ptr<PendingTransition>& pending, bool endAppearance);

    void interactivePop(const Sender& sender);

    std::shared_ptr<NavigationBar> m_navigationBar;
    std::shared_ptr<PanGestureRecognizer> m_popRecognizer;
    std::shared_ptr<PendingTransition> m_transition;
    DelayedCall m_transitionTimer;
};

} // namespace platform
