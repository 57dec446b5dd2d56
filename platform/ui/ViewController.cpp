/*
 * Implements a screen controller: a lazily loaded view, appearance callbacks driven by a small
 * state machine, parent and child containment, presentation handed to the window, and segues
 * handed to a storyboard. beginAppearance moves the state, calls the will-callback and returns a
 * generation number. endAppearance acts only on the latest generation, so the end of a superseded
 * transition is ignored. Presentation and dismissal pass through the Window holding the root
 * ancestor's view. detachPresentation clears the presentation links when no window is involved.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace platform {

ViewController::ViewController() = default;

ViewController::~ViewController() = default;

std::shared_ptr<View> ViewController::view() {
    // While loadView runs, a nested call returns the view as it stands, possibly null, instead of
    // loading again.
    if (m_view || m_loadingView)
        return m_view;
    // Holds the controller while loadView and viewDidLoad run.
    auto self = weak_from_this().lock(); // stays alive while its view is built
    m_loadingView = true;
    loadView();
    // A loadView that set no view gets a screen-sized plain view.
    if (!m_view) {
        const auto& device = Device::current();
        setView(std::make_shared<View>(Rect(0.0, 0.0, device.screenWidth(), device.screenHeight())));
    }
    m_loadingView = false;
    // viewDidLoad runs after the flag is cleared, once per load. Setting the view to null makes
    // the next call load again.
    viewDidLoad();
    return m_view;
}

void ViewController::setView(const std::shared_ptr<View>& view) {
    // The old view's back link is cleared only if it still points here; a view since taken by
    // another controller keeps its own.
    if (m_view && m_view->m_viewController.lock().get() == this)
        m_view->m_viewController.reset();
    m_view = view;
    if (m_view)
        m_view->m_viewController = weak_from_this();
}

void ViewController::loadView() {
    // The storyboard builds the view only when there is both a storyboard and a scene builder and
    // the controller has a shared owner; otherwise a screen-sized plain view is used.
    if (m_storyboard && m_sceneBuilder) {
        if (auto self = weak_from_this().lock()) {
            m_storyboard->loadSceneView(self);
            return;
        }
    }
    const auto& device = Device::current();
    setView(std::make_shared<View>(Rect(0.0, 0.0, device.screenWidth(), device.screenHeight())));
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    auto self = weak_from_this().lock();
    if (!self)
        return;
    // Any explicit transition still held is ended first, so at most one is held at a time.
    endAppearanceTransition();
    AppearanceTransition transition;
    if (isAppearing)
        transition.appear(self, animated);
    else
        transition.disappear(self, animated);
    m_explicitTransition = std::move(transition);
}

void ViewController::endAppearanceTransition() {
    if (!m_explicitTransition)
        return;
    // Moved out and reset before end, so calls made from within end see no pending transition.
    auto transition = std::move(*m_explicitTransition);
    m_explicitTransition.reset();
    transition.end();
}

std::optional<uint64_t> ViewController::beginAppearance(bool appearing, bool animated) {
    auto self = weak_from_this().lock();
    if (appearing) {
        // A screen already appearing or appeared is not told again, and nothing is returned.
        if (m_appearanceState == AppearanceState::Appeared || m_appearanceState == AppearanceState::Appearing)
            return std::nullopt;
        if (m_appearanceState == AppearanceState::Disappearing) {
            // A screen turned back on its way out still gets its did-call first.
            m_appearanceState = AppearanceState::Disappeared;
            viewDidDisappear(m_transitionAnimated);
        }
        m_appearanceState = AppearanceState::Appearing;
        m_transitionAnimated = animated;
        // Each begin makes a new generation. Appear gives generation 1; a disappear before its end
        // gives 2, so endAppearance(1) is ignored and endAppearance(2) calls viewDidDisappear.
        const uint64_t generation = ++m_appearanceGeneration;
        viewWillAppear(animated);
        return generation;
    }
    if (m_appearanceState == AppearanceState::Disappeared ||
        m_appearanceState == AppearanceState::Disappearing)
        return std::nullopt;
    // A screen that leaves while still appearing never appeared: as in a cancelled transition, it
    // goes on to viewWillDisappear and viewDidDisappear without viewDidAppear.
    m_appearanceState = AppearanceState::Disappearing;
    m_transitionAnimated = animated;
    const uint64_t generation = ++m_appearanceGeneration;
    viewWillDisappear(animated);
    return generation;
}

void ViewController::endAppearance(uint64_t generation) {
    // A stale generation, from a transition since superseded, does nothing.
    if (generation != m_appearanceGeneration)
        return;
    auto self = weak_from_this().lock();
    if (m_appearanceState == AppearanceState::Appearing) {
        m_appearanceState = AppearanceState::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_appearanceState == AppearanceState::Disappearing) {
        m_appearanceState = AppearanceState::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    }
}

void ViewController::setTitle(const std::string& title) {
    m_title = title;
    // Creates the navigation item if there is none, so the title reaches it either way.
    navigationItem()->setTitle(title);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<NavigationItem>();
        // A new item starts with the current title.
        m_navigationItem->setTitle(m_title);
    }
    return m_navigationItem;
}

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
    // Ignores a null child, the controller itself, and a child it already has.
    if (!child || child.get() == this || child->parentViewController().get() == this)
        return;
    for (auto up = parentViewController(); up; up = up->parentViewController())
        if (up == child)
            return; // a screen cannot contain its own parent
    // A child with another parent is moved: it leaves that parent first.
    if (child->parentViewController())
        child->removeFromParentViewController();
    // willMove is called before the child is linked.
    child->willMoveToParentViewController(shared_from_this());
    m_children.push_back(child);
    child->m_parent = weak_from_this();
}

void ViewController::removeFromParentViewController() {
    auto parent = m_parent.lock();
    if (!parent)
        return;
    // Erasing from the parent's list may drop the last owner, so this controller is held until the
    // call returns.
    auto self = shared_from_this();
    auto& siblings = parent->m_children;
    // Every occurrence is erased, then the link is cleared, and only then is
    // didMoveToParentViewController told.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // Starts at the parent, so a navigation controller does not find itself.
    for (auto up = parentViewController(); up; up = up->parentViewController())
        if (auto navigation = std::dynamic_pointer_cast<NavigationController>(up))
            return navigation;
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
    auto top = shared_from_this();
    while (auto up = top->parentViewController())
        top = up;
    return top;
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
    // The nearest of this controller and its ancestors that presents something answers.
    for (auto c = std::const_pointer_cast<ViewController>(shared_from_this()); c;
         c = c->parentViewController())
        if (c->m_presented)
            return c->m_presented;
    return nullptr;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
    for (auto c = std::const_pointer_cast<ViewController>(shared_from_this()); c;
         c = c->parentViewController())
        if (auto presenting = c->m_presenting.lock())
            return presenting;
    return nullptr;
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller || controller.get() == this)
        return;
    if (controller->m_presenting.lock() || controller->parentViewController()) {
        Log::write("A screen that is already presented or contained cannot be presented");
        return;
    }
    // The root ancestor presents, not necessarily this controller, and its view must be in a
    // window.
    auto presenter = rootAncestor();
    auto view = presenter->viewIfLoaded();
    auto window = view ? view->window() : nullptr;
    if (!window) {
        Log::write("A screen that is not in a window cannot present another");
        return;
    }
    // A dismissal still under way ends first, so that the screen is free to present again.
    window->finishTransitions();
    // Checked only after the window has finished its transitions, since a dismissal under way may
    // free the presenter.
    if (presenter->m_presented) {
        Log::write("A screen that is already presenting another cannot present a second one");
        return;
    }
    window->present(presenter, controller, animated, std::move(completion));
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    std::shared_ptr<ViewController> target;
    // First looks for a screen presented by this controller or an ancestor.
    for (auto c = shared_from_this(); c && !target; c = c->parentViewController())
        if (c->m_presented)
            target = c->m_presented;
    // Failing that, this controller or an ancestor that was itself presented is dismissed.
    if (!target)
        for (auto c = shared_from_this(); c; c = c->parentViewController())
            if (c->m_presenting.lock()) {
                target = c;
                break;
            }
    std::shared_ptr<Window> window = target ? target->m_presentationWindow.lock() : nullptr;
    if (target && window) {
        window->dismiss(target, animated, std::move(completion));
        return;
    }
    // Without a window the links are simply cleared.
    if (target)
        target->detachPresentation();
    // The completion still runs, later on the main thread.
    if (completion)
        dispatchMain(std::move(completion));
}

void ViewController::detachPresentation() {
    auto self = weak_from_this().lock();
    // Screens presented further along the chain are detached first.
    if (m_presented)
        m_presented->detachPresentation();
    // The presenter's link is cleared only if it still points to this controller.
    if (auto presenter = m_presenting.lock())
        if (presenter->m_presented.get() == this)
            presenter->m_presented.reset();
    m_presenting.reset();
    m_presentationWindow.reset();
    m_coveredViews.clear();
}

void ViewController::performSegueWithIdentifier(const std::string& identifier, const Sender& sender) {
    // Only a screen that comes from a storyboard can perform a segue; otherwise a message is
    // logged and nothing happens.
    if (!m_storyboard) {
        Log::write("No segue \"" + identifier + "\": the screen does not come from a storyboard");
        return;
    }
    m_storyboard->performSegue(shared_from_this(), identifier, sender);
}

} // namespace platform
