/*
 * The centre and the bounds both come from the tightest region around the points; with no region,
 * the centre is a default Coordinate.
 */
#include "platform/ui/Polyline.h"

namespace platform {

Coordinate Polyline::coordinate() const {
    if (auto region = boundingRegion())
        return region->center;
    return {};
}

std::optional<CoordinateRegion> Polyline::boundingRegion() const {
    return coordinateRegionFitting(m_coordinates, 0.0, 0.0);
}

} // namespace platform
