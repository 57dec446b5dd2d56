#pragma once

#include "platform/foundation/Coordinate.h"
#include "platform/ui/MapGeometry.h"

#include <optional>

namespace platform {

// A shape drawn over a map (a line, an area), by the renderer that the map's delegate gives.
class Overlay {
public:
    virtual ~Overlay() = default;
    // Its middle.
    virtual Coordinate coordinate() const = 0;
    // The region that holds the whole shape; nothing for a shape without valid points.
    virtual std::optional<CoordinateRegion> boundingRegion() const = 0;
};

} // namespace platform
