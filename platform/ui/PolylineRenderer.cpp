/*
 * polyline() casts the stored overlay back to Polyline; the constructor only accepts a Polyline.
 */
#include "platform/ui/PolylineRenderer.h"

#include "platform/ui/Polyline.h"

namespace platform {

PolylineRenderer::PolylineRenderer(std::shared_ptr<Polyline> polyline)
    : OverlayRenderer(std::move(polyline)) {}

std::shared_ptr<Polyline> PolylineRenderer::polyline() const {
    return std::static_pointer_cast<Polyline>(overlay());
}

} // namespace platform
