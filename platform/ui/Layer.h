/*
 * Holds a view's extra drawing attributes as plain values behind getters and setters. A setter
 * here neither checks its value nor asks for a redraw, so whoever changes a layer has to have the
 * view redrawn. The defaults give square corners, no clipping, no border, and a shadow that is
 * configured but invisible because its opacity starts at zero.
 */
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <optional>

namespace platform {

// The drawing properties of a view that are not the view's own: corners, stacking, shadow, border.
class Layer {
public:
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }
    // Stacking among siblings: higher draws above; equal keeps the order of the subviews.
    double zPosition() const { return m_zPosition; }
    void setZPosition(double z) { m_zPosition = z; }

    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color& color) { m_shadowColor = color; }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity) { m_shadowOpacity = opacity; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size offset) { m_shadowOffset = offset; }
    // Empty by default; passing std::nullopt clears a path set earlier.
    const std::optional<Rect>& shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<Rect> path) { m_shadowPath = path; }

    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color& color) { m_borderColor = color; }

private:
    double m_cornerRadius = 0.0;
    bool m_masksToBounds = false;
    // All siblings start at 0, so they draw in subview order until one is given a different value.
    double m_zPosition = 0.0;
    Color m_shadowColor = Color::blackColor();
    // With opacity 0 the shadow's colour, radius, offset and path have no visible effect; raising
    // this is what turns the shadow on.
    double m_shadowOpacity = 0.0;
    double m_shadowRadius = 3.0;
    // The default offset has a width of 0 and a height of -3.
    Size m_shadowOffset{0.0, -3.0};
    std::optional<Rect> m_shadowPath;
    // With a width of 0 no border is drawn, so setting borderColor alone changes nothing.
    double m_borderWidth = 0.0;
    Color m_borderColor = Color::blackColor();
};

} // namespace platform
