#pragma once

#include <memory>

namespace platform {

class Overlay;

// Draws one overlay of a map; the map keeps the renderer its delegate gave for the overlay.
class OverlayRenderer {
public:
    explicit OverlayRenderer(std::shared_ptr<Overlay> overlay) : m_overlay(std::move(overlay)) {}
    virtual ~OverlayRenderer() = default;

    const std::shared_ptr<Overlay>& overlay() const { return m_overlay; }
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha) { m_alpha = alpha; }

private:
    std::shared_ptr<Overlay> m_overlay;
    double m_alpha = 1.0;
};

} // namespace platform
