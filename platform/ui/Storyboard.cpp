/*
 * Keeps a process-wide registry of named definitions and turns one into a Storyboard of scenes on
 * request. A scene makes its controller, which is then tagged with the storyboard, its scene
 * identifier and its view builder. loadSceneView later runs that builder and then embeds the child
 * scenes it asked for. Segues are looked up in the source's scene: embed segues run while the view
 * loads, and any other kind makes its destination, calls prepareForSegue and performs.
 */
#include "platform/ui/Storyboard.h"

#include "platform/foundation/Log.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <mutex>

namespace platform {

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, Storyboard::Definition>& registry() {
    static std::map<std::string, Storyboard::Definition> definitions;
    return definitions;
}

} // namespace

SceneContext::SceneContext(std::shared_ptr<Storyboard> storyboard) : m_storyboard(std::move(storyboard)) {}

Rect SceneContext::screenBounds() const {
    const auto& device = Device::current();
    return {0.0, 0.0, device.screenWidth(), device.screenHeight()};
}

double SceneContext::screenScale() const {
    return Device::current().screenScale();
}

UserInterfaceIdiom SceneContext::userInterfaceIdiom() const {
    return Device::current().userInterfaceIdiom();
}

bool SceneContext::isPad() const {
    return Device::current().isPad();
}

void SceneContext::embed(const std::string& segueIdentifier, const std::shared_ptr<View>& containerView) {
    m_embeds.emplace_back(segueIdentifier, containerView);
}

Storyboard::SceneDefinition& Storyboard::SceneDefinition::segue(const std::string& identifier,
                                                                const std::string& destinationScene,
                                                                SegueKind kind, bool animated) {
    // Replaces a segue with the same identifier and returns itself, so calls can be chained.
    m_storyboard->m_scenes[m_identifier].segues[identifier] =
        SegueDefinition{destinationScene, kind, animated};
    return *this;
}

void Storyboard::registerStoryboard(const std::string& name, Definition definition) {
    std::lock_guard lock(registryMutex());
    registry()[name] = std::move(definition);
}

bool Storyboard::isRegistered(const std::string& name) {
    std::lock_guard lock(registryMutex());
    return registry().count(name) != 0;
}

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
    Definition definition;
    {
        // The definition is copied under the lock and run after the lock is released. A definition
        // that itself registers or looks up storyboards therefore never locks the mutex twice.
        std::lock_guard lock(registryMutex());
        auto it = registry().find(name);
        if (it != registry().end())
            definition = it->second;
    }
    // A missing name and a registered empty definition both give null.
    if (!definition) {
        Log::write("No storyboard named \"" + name + "\"");
        return nullptr;
    }
    auto storyboard = std::make_shared<Storyboard>(name);
    definition(*storyboard);
    return storyboard;
}

Storyboard::Storyboard(std::string name) : m_name(std::move(name)) {}

Storyboard::SceneDefinition Storyboard::addSceneDefinition(const std::string& identifier, Scene scene) {
    // A scene with the same identifier is replaced.
    m_scenes[identifier] = std::move(scene);
    return SceneDefinition(*this, identifier);
}

std::shared_ptr<ViewController> Storyboard::instantiateInitialViewController() {
    if (m_initialScene.empty()) {
        Log::write("Storyboard \"" + m_name + "\" has no initial scene");
        return nullptr;
    }
    return instantiateViewControllerWithIdentifier(m_initialScene);
}

std::shared_ptr<ViewController>
Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier) {
    auto it = m_scenes.find(identifier);
    if (it == m_scenes.end()) {
        Log::write("Storyboard \"" + m_name + "\" has no scene \"" + identifier + "\"");
        return nullptr;
    }
    auto controller = it->second.make(*this);
    if (!controller) {
        Log::write("Scene \"" + identifier + "\" made no screen");
        return nullptr;
    }
    controller->m_storyboard = shared_from_this();
    controller->m_sceneIdentifier = identifier;
    // The builder is kept on the controller so loadSceneView can run it later.
    controller->m_sceneBuilder = it->second.build;
    return controller;
}

void Storyboard::loadSceneView(const std::shared_ptr<ViewController>& controller) {
    SceneContext context(shared_from_this());
    std::shared_ptr<View> view;
    if (controller->m_sceneBuilder)
        view = controller->m_sceneBuilder(controller, context);
    // With no builder, or a builder that returns null, the scene gets an empty view the size of
    // the screen.
    if (!view)
        view = std::make_shared<View>(context.screenBounds());
    controller->setView(view);
    // Embeds that the builder requested run after setView, in the order requested.
    for (const auto& [identifier, container] : context.m_embeds)
        embedScene(controller, identifier, container);
}

const Storyboard::SegueDefinition* Storyboard::findSegue(const ViewController& source,
                                                         const std::string& identifier) const {
    auto scene = m_scenes.find(source.m_sceneIdentifier);
    if (scene == m_scenes.end())
        return nullptr;
    auto segue = scene->second.segues.find(identifier);
    return segue == scene->second.segues.end() ? nullptr : &segue->second;
}

void Storyboard::embedScene(const std::shared_ptr<ViewController>& source, const std::string& segueIdentifier,
                            const std::shared_ptr<View>& container) {
    const auto* definition = findSegue(*source, segueIdentifier);
    // A segue of another kind, or a null container, gets the same log line as a missing segue.
    if (!definition || definition->kind != SegueKind::Embed || !container) {
        Log::write("Scene \"" + source->m_sceneIdentifier + "\" has no embed segue \"" + segueIdentifier +
                   "\"");
        return;
    }
    auto destination = instantiateViewControllerWithIdentifier(definition->destination);
    if (!destination)
        return;
    auto segue =
        std::make_shared<StoryboardSegue>(segueIdentifier, source, destination, SegueKind::Embed, false);
    // The source prepares with an empty sender; the destination then becomes a child, its view
    // goes in, and didMove comes last.
    source->prepareForSegue(segue, Sender{});
    source->addChildViewController(destination);
    auto view = destination->view();
    view->setFrame(container->bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container->addSubview(view);
    destination->didMoveToParentViewController(source);
}

void Storyboard::performSegue(const std::shared_ptr<ViewController>& source, const std::string& identifier,
                              const Sender& sender) {
    const auto* definition = findSegue(*source, identifier);
    if (!definition) {
        Log::write("Scene \"" + source->m_sceneIdentifier + "\" has no segue \"" + identifier + "\"");
        return;
    }
    if (definition->kind == SegueKind::Embed) {
        Log::write("Embed segue \"" + identifier + "\" is performed when the scene's view is built");
        return;
    }
    // Copied so the values do not rest on the scene map while a scene's make runs with this
    // storyboard.
    const SegueDefinition segueDefinition = *definition;
    auto destination = instantiateViewControllerWithIdentifier(segueDefinition.destination);
    if (!destination)
        return;
    auto segue = std::make_shared<StoryboardSegue>(identifier, source, destination, segueDefinition.kind,
                                                   segueDefinition.animated);
    source->prepareForSegue(segue, sender);
    segue->perform();
}

} // namespace platform
