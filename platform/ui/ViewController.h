#pragma once

#include "platform/ui/AppearanceTransition.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Key.h"
#include "platform/ui/TargetAction.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NavigationController;
class NavigationItem;
class SceneContext;
class Storyboard;
class StoryboardSegue;
class View;
class Window;

// Full screen covers everything below it, which leaves the screen; a form sheet stands centred
// over the screen that presented it, which stays. On phones a form sheet is shown full screen.
enum class ModalPresentationStyle { FullScreen, FormSheet };

enum class StatusBarStyle { Default, LightContent };

enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// A screen: it owns a view tree that is built on first use, takes part in containment (parent
// and children), in modal presentation and in storyboard segues, and gets the appearance calls
// as its view comes on screen and leaves it. Held by std::shared_ptr; a parent holds its
// children, a presenting screen the screen it presents, the window its root. Main thread only.
class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view, built on first access: by the storyboard scene that made the screen, by an
    // overridden loadView, or else a plain view as large as the screen; then viewDidLoad, once.
    std::shared_ptr<View> view();
    std::shared_ptr<View> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void setView(const std::shared_ptr<View>& view);
    virtual void loadView();
    virtual void viewDidLoad() {}

    // Appearance, parents before their children: each will-call is followed by its did-call,
    // except that a screen leaving before its appearing ended (a cancelled push) gets
    // viewWillDisappear and viewDidDisappear after viewWillAppear and never viewDidAppear; a screen
    // turned back on its way out gets viewDidDisappear before it appears again.
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    AppearanceState appearanceState() const { return m_appearanceState; }
    // Between viewDidAppear and viewWillDisappear.
    bool isVisible() const { return m_appearanceState == AppearanceState::Appeared; }
    // For containers that move a child on or off screen themselves (the child and the screens in
    // its view's tree): begin, change the views, end when the change is done.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    const std::string& title() const { return m_title; }
    // Also the title of the navigation item.
    void setTitle(const std::string& title);
    std::shared_ptr<NavigationItem> navigationItem();

    // Containment. Adding a child tells it willMoveToParentViewController; the container adds
    // its view and then calls didMoveToParentViewController. Removing tells it
    // didMoveToParentViewController(nullptr); the container calls willMove... before.
    std::shared_ptr<ViewController> parentViewController() const { return m_parent.lock(); }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }
    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {
        (void)parent;
    }
    virtual void didMoveToParentViewController(const std::shared_ptr<ViewController>& parent) {
        (void)parent;
    }
    // The nearest navigation controller among the parents, or nothing.
    std::shared_ptr<NavigationController> navigationController() const;
    // The parent of parents (this screen when it has no parent).
    std::shared_ptr<ViewController> rootAncestor();

    // The storyboard that made the screen and the scene's identifier, or nothing.
    std::shared_ptr<Storyboard> storyboard() const { return m_storyboard; }
    const std::string& storyboardIdentifier() const { return m_sceneIdentifier; }

    // Modal presentation. The screen presents from its outermost parent, which must be on screen;
    // the completion runs on the main queue after the transition (animated ones take the
    // platform clock's time). Dismissing asks the screen presented by this one (or by a parent),
    // else the presented screen that holds this one, to leave, with all it presented in turn; a
    // screen covered by a full-screen presentation appears again before the completion runs.
    ModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_modalPresentationStyle = style; }
    std::shared_ptr<ViewController> presentedViewController() const;
    std::shared_ptr<ViewController> presentingViewController() const;
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});

    // Segues of the screen's storyboard scene: makes a new destination, calls prepareForSegue,
    // then performs it (modal: presents; push: pushes on the navigation controller, or presents
    // when there is none). An unknown identifier is logged and does nothing.
    void performSegueWithIdentifier(const std::string& identifier, const Sender& sender);
    virtual void prepareForSegue(const std::shared_ptr<StoryboardSegue>& segue, const Sender& sender) {
        (void)segue;
        (void)sender;
    }

    // A key that the window offers the screen on top, after the overlays and before its own
    // handling of it; true when the screen used it for one of its controls.
    virtual bool pressKey(Key key) {
        (void)key;
        return false;
    }

    virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }
    // A container that lets a child decide the status bar returns it here.
    virtual std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
    Size preferredContentSize() const { return m_preferredContentSize; }
    void setPreferredContentSize(Size size) { m_preferredContentSize = size; }

private:
    friend class AppearanceTransition;
    friend class NavigationController;
    friend class Storyboard;
    friend class Window;

    std::optional<uint64_t> beginAppearance(bool appearing, bool animated);
    void endAppearance(uint64_t generation);
    void detachPresentation();

    std::shared_ptr<View> m_view;
    bool m_loadingView = false;
    AppearanceState m_appearanceState = AppearanceState::Disappeared;
    bool m_transitionAnimated = false;
    uint64_t m_appearanceGeneration = 0;
    std::optional<AppearanceTransition> m_explicitTransition;
    std::string m_title;
    std::shared_ptr<NavigationItem> m_navigationItem;
    std::weak_ptr<ViewController> m_parent;
    std::vector<std::shared_ptr<ViewController>> m_children;
    std::shared_ptr<Storyboard> m_storyboard;
    std::string m_sceneIdentifier;
    std::function<std::shared_ptr<View>(const std::shared_ptr<ViewController>&, SceneContext&)>
        m_sceneBuilder;
    ModalPresentationStyle m_modalPresentationStyle = ModalPresentationStyle::FullScreen;
    std::shared_ptr<ViewController> m_presented;
    std::weak_ptr<ViewController> m_presenting;
    // Set on a presented screen: the window it is presented in, and the window content its
    // full-screen presentation took away.
    std::weak_ptr<Window> m_presentationWindow;
    std::vector<std::weak_ptr<View>> m_coveredViews;
    Size m_preferredContentSize;
};

} // namespace platform
