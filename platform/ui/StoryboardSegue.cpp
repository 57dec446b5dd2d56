/*
 * Carries out a modal or push segue from the source controller to the destination; an embed segue
 * does nothing here. A push uses the source itself when it is a navigation controller, else the
 * source's navigation controller, and presents modally when there is neither.
 */
#include "platform/ui/StoryboardSegue.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace platform {

StoryboardSegue::StoryboardSegue(std::string identifier, std::shared_ptr<ViewController> source,
                                 std::shared_ptr<ViewController> destination, SegueKind kind, bool animated)
    : m_identifier(std::move(identifier)), m_source(std::move(source)), m_destination(std::move(destination)),
      m_kind(kind), m_animated(animated) {}

void StoryboardSegue::perform() {
    // A segue missing either controller does nothing.
    if (!m_source || !m_destination)
        return;
    switch (m_kind) {
    case SegueKind::Modal:
        m_source->presentViewController(m_destination, m_animated);
        break;
    case SegueKind::Push: {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(m_source);
        if (!navigation)
            navigation = m_source->navigationController();
        if (navigation)
            navigation->pushViewController(m_destination, m_animated);
        else
            m_source->presentViewController(m_destination, m_animated);
        break;
    }
    case SegueKind::Embed:
        break;
    }
}

} // namespace platform
