/*
 * Implements the annotation marker as a non-opaque view that starts at a default size. When it is
 * given an image, it takes that image's size but keeps its current centre, so the marker stays on
 * the annotation's position. Its debug text joins the image name and the annotation's title.
 */
#include "platform/ui/AnnotationView.h"

#include "platform/ui/Annotation.h"

namespace platform {

namespace {

constexpr Size kDefaultSize{32.0, 39.0};

} // namespace

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, std::string reuseIdentifier)
    : View(Rect({0.0, 0.0}, kDefaultSize)), m_annotation(std::move(annotation)),
      m_reuseIdentifier(std::move(reuseIdentifier)) {
    setOpaque(false);
}

AnnotationView::~AnnotationView() = default;

std::string AnnotationView::debugDescription() const {
    std::string text = m_image ? m_image->name() : std::string();
    if (m_annotation)
        if (auto title = m_annotation->title())
            text += (text.empty() ? "" : " ") + *title;
    return text;
}

void AnnotationView::setImage(std::shared_ptr<Image> image) {
    m_image = std::move(image);
    const Point c = center();
    // With no image the view goes back to the default size; for example, a 20×10 image on a view
    // centred at (100, 50) gives the frame (90, 45, 20, 10).
    const Size size = m_image ? m_image->size() : kDefaultSize;
    setFrame({c.x - size.width / 2.0, c.y - size.height / 2.0, size.width, size.height});
}

void AnnotationView::setDragState(AnnotationViewDragState state, bool animated) {
    (void)animated;
    m_dragState = state;
}

} // namespace platform
