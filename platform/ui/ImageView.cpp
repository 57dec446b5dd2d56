/*
 * Constructs image views that take no touches and, when built from an image, sizes them to it.
 */
#include "platform/ui/ImageView.h"

namespace platform {

ImageView::ImageView() {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(std::shared_ptr<Image> image) : m_image(std::move(image)) {
    setUserInteractionEnabled(false);
    // Without an image the frame stays the default.
    if (m_image)
        setFrame({{0.0, 0.0}, m_image->size()});
}

std::string ImageView::debugDescription() const {
    return m_image ? m_image->name() : std::string();
}

Size ImageView::sizeThatFits(Size size) const {
    // With no image, the size asked for is returned unchanged.
    return m_image ? m_image->size() : size;
}

} // namespace platform
