#pragma once

#include <memory>
#include <string>

namespace platform {

class ViewController;

// Modal: the source presents the destination. Push: the source's navigation controller pushes it
// (without one, the source presents it). Embed: the destination becomes a child of the source,
// its view filling a container view of the source's scene, while the source's view is built.
enum class SegueKind { Modal, Push, Embed };

// One passage from a scene to a new instance of another, as the source's prepareForSegue sees
// it before it is performed.
class StoryboardSegue {
public:
    StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                    std::shared_ptr<ViewController> destination, SegueKind kind, bool animated = true);
    virtual ~StoryboardSegue() = default;

    const std::string& identifier() const { return m_identifier; }
    const std::shared_ptr<ViewController>& sourceViewController() const { return m_source; }
    const std::shared_ptr<ViewController>& destinationViewController() const { return m_destination; }
    template <class T> std::shared_ptr<T> destination() const {
        return std::dynamic_pointer_cast<T>(m_destination);
    }
    SegueKind kind() const { return m_kind; }
    bool isAnimated() const { return m_animated; }

    // Modal and push segues; an embed segue is performed by the storyboard.
    virtual void perform();

private:
    std::string m_identifier;
    std::shared_ptr<ViewController> m_source;
    std::shared_ptr<ViewController> m_destination;
    SegueKind m_kind;
    bool m_animated;
};

} // namespace platform
