/*
 * Collects the screens that own views in a view tree and starts their appearance calls, keeping
 * each started one with the generation it returned so that end() finishes exactly those. A
 * controller is taken only where the walked view is its own view. Entries hold weak references, so
 * a screen freed before end() gets no did-call.
 */
#include "platform/ui/AppearanceTransition.h"

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform {

void AppearanceTransition::collect(const std::shared_ptr<View>& root,
                                   std::vector<std::shared_ptr<ViewController>>& out) {
    if (!root)
        return;
    // Depth-first, with the node before its subviews, which puts parents before children.
    if (auto controller = root->viewController(); controller && controller->viewIfLoaded() == root)
        out.push_back(controller);
    for (const auto& sub : root->subviews())
        collect(sub, out);
}

void AppearanceTransition::begin(const std::vector<std::shared_ptr<ViewController>>& controllers,
                                 bool appearing, bool animated) {
    auto& entries = appearing ? m_appearing : m_disappearing;
    for (const auto& controller : controllers)
        if (auto generation = controller->beginAppearance(appearing, animated))
            entries.push_back({controller, *generation});
}

void AppearanceTransition::disappear(const std::shared_ptr<View>& root, bool animated) {
    std::vector<std::shared_ptr<ViewController>> controllers;
    collect(root, controllers);
    begin(controllers, false, animated);
}

void AppearanceTransition::appear(const std::shared_ptr<View>& root, bool animated) {
    std::vector<std::shared_ptr<ViewController>> controllers;
    collect(root, controllers);
    begin(controllers, true, animated);
}

void AppearanceTransition::disappear(const std::shared_ptr<ViewController>& controller, bool animated) {
    if (!controller)
        return;
    // An unloaded view is not loaded here, and the controller alone is begun; appear calls view()
    // instead, which loads it.
    if (auto view = controller->viewIfLoaded())
        disappear(view, animated);
    else
        begin({controller}, false, animated);
}

void AppearanceTransition::appear(const std::shared_ptr<ViewController>& controller, bool animated) {
    if (controller)
        appear(controller->view(), animated);
}

void AppearanceTransition::end() {
    // Both lists are moved out and cleared before any did-call, so a second end(), or a new
    // transition started from a did-call, finds them empty; disappearing screens finish first.
    auto disappearing = std::move(m_disappearing);
    auto appearing = std::move(m_appearing);
    m_disappearing.clear();
    m_appearing.clear();
    for (const auto& entry : disappearing)
        if (auto controller = entry.controller.lock())
            controller->endAppearance(entry.generation);
    for (const auto& entry : appearing)
        if (auto controller = entry.controller.lock())
            controller->endAppearance(entry.generation);
}

} // namespace platform
