#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/OverlayRenderer.h"

#include <memory>
#include <optional>

namespace platform {

class Polyline;

// Draws a polyline as a stroke of a colour and a width in points.
class PolylineRenderer : public OverlayRenderer {
public:
    explicit PolylineRenderer(std::shared_ptr<Polyline> polyline);

    std::shared_ptr<Polyline> polyline() const;

    // Nothing draws no stroke.
    const std::optional<Color>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<Color> color) { m_strokeColor = std::move(color); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

private:
    std::optional<Color> m_strokeColor;
    double m_lineWidth = 0.0;
};

} // namespace platform
