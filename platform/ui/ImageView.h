/*
 * Declares a view that holds a shared image, reports the image's size as its fitting size and asks
 * for a redraw whenever the image is replaced.
 */
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform {

// Shows an image, or nothing. Takes no touches by default.
class ImageView : public View {
public:
    ImageView();
    explicit ImageView(const Rect& frame);
    explicit ImageView(std::shared_ptr<Image> image);

    std::string className() const override { return "ImageView"; }
    std::string debugDescription() const override;

    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) {
        m_image = std::move(image);
        // Replacing the image only marks the view for redraw; the frame is not changed here.
        setNeedsDisplay();
    }

    Size sizeThatFits(Size size) const override;

private:
    std::shared_ptr<Image> m_image;
};

} // namespace platform
