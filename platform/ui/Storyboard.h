#pragma once

#include "platform/foundation/Device.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/TargetAction.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Storyboard;
class View;
class ViewController;

// What a scene's build function gets besides its controller: the storyboard, the device's
// screen, and the means to embed other scenes.
class SceneContext {
public:
    explicit SceneContext(std::shared_ptr<Storyboard> storyboard);

    const std::shared_ptr<Storyboard>& storyboard() const { return m_storyboard; }
    // The main screen of the device profile, in points.
    Rect screenBounds() const;
    double screenScale() const;
    UserInterfaceIdiom userInterfaceIdiom() const;
    bool isPad() const;

    // Performs the scene's embed segue into the container view once the view tree is built, before
    // the controller's viewDidLoad (prepareForSegue first; the destination becomes the last child).
    void embed(const std::string& segueIdentifier, const std::shared_ptr<View>& containerView);

private:
    friend class Storyboard;

    std::shared_ptr<Storyboard> m_storyboard;
    std::vector<std::pair<std::string, std::shared_ptr<View>>> m_embeds;
};

// A registry of scenes by identifier with an initial scene. A scene is a C++ function that makes
// the controller and one that builds its view tree (frames for the device profile), connects
// outlets (weak), actions, delegates and data sources; it also names its segues. Every
// instantiation makes a new controller; its view is built on first use. Storyboards are
// registered by name and made anew by storyboardWithName.
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using Definition = std::function<void(Storyboard&)>;

    // Scene handle returned by addScene, to declare the scene's segues.
    class SceneDefinition {
    public:
        SceneDefinition& segue(const std::string& identifier, const std::string& destinationScene,
                               SegueKind kind, bool animated = true);

    private:
        friend class Storyboard;
        explicit SceneDefinition(Storyboard& storyboard, std::string identifier)
            : m_storyboard(&storyboard), m_identifier(std::move(identifier)) {}
        Storyboard* m_storyboard;
        std::string m_identifier;
    };

    template <class VC>
    using Builder = std::function<std::shared_ptr<View>(const std::shared_ptr<VC>&, SceneContext&)>;
    template <class VC> using Maker = std::function<std::shared_ptr<VC>(Storyboard&)>;

    static void registerStoryboard(const std::string& name, Definition definition);
    static bool isRegistered(const std::string& name);
    // A new storyboard of the registered definition; nothing (and a log line) for an unknown name.
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);

    explicit Storyboard(std::string name);
    const std::string& name() const { return m_name; }

    // Registers a scene. Without a build function the controller gets a plain view as large as
    // the screen (or builds its own in loadView); without a make function it is made with
    // std::make_shared<VC>().
    template <class VC>
    SceneDefinition addScene(const std::string& identifier, Builder<VC> build = {}, Maker<VC> make = {}) {
        static_assert(std::is_base_of_v<ViewController, VC>);
        Scene scene;
        scene.make = [make](Storyboard& storyboard) -> std::shared_ptr<ViewController> {
            if (make)
                return make(storyboard);
            if constexpr (std::is_default_constructible_v<VC>)
                return std::make_shared<VC>();
            else
                return nullptr;
        };
        if (build)
            scene.build = [build](const std::shared_ptr<ViewController>& controller, SceneContext& context) {
                return build(std::static_pointer_cast<VC>(controller), context);
            };
        return addSceneDefinition(identifier, std::move(scene));
    }
    void setInitialScene(const std::string& identifier) { m_initialScene = identifier; }
    const std::string& initialScene() const { return m_initialScene; }
    bool hasScene(const std::string& identifier) const { return m_scenes.count(identifier) != 0; }

    std::shared_ptr<ViewController> instantiateInitialViewController();
    // A new controller of the scene; nothing (and a log line) for an unknown identifier.
    std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier);
    template <class VC> std::shared_ptr<VC> instantiate(const std::string& identifier) {
        return std::dynamic_pointer_cast<VC>(instantiateViewControllerWithIdentifier(identifier));
    }

private:
    friend class ViewController;

    struct SegueDefinition {
        std::string destination;
        SegueKind kind = SegueKind::Modal;
        bool animated = true;
    };
    struct Scene {
        std::function<std::shared_ptr<ViewController>(Storyboard&)> make;
        std::function<std::shared_ptr<View>(const std::shared_ptr<ViewController>&, SceneContext&)> build;
        std::map<std::string, SegueDefinition> segues;
    };

    SceneDefinition addSceneDefinition(const std::string& identifier, Scene scene);
    void loadSceneView(const std::shared_ptr<ViewController>& controller);
    void embedScene(const std::shared_ptr<ViewController>& source, const std::string& segueIdentifier,
                    const std::shared_ptr<View>& container);
    void performSegue(const std::shared_ptr<ViewController>& source, const std::string& identifier,
                      const Sender& sender);
    const SegueDefinition* findSegue(const ViewController& source, const std::string& identifier) const;

    std::string m_name;
    std::map<std::string, Scene> m_scenes;
    std::string m_initialScene;
};

} // namespace platform
