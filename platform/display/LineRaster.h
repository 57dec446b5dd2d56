#pragma once

#include "platform/ui/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The coverage of a polyline of round caps and joins, `halfWidth` either side of it, added into an
// 8-bit mask (`stride` bytes a row) whose pixel (x, y) covers [x, x + 1) x [y, y + 1) of the
// points' space. Each pixel takes its share under the band as a box filter across the band's edge
// sees it; where the line overlaps itself the shares do not add up, so a line that crosses itself
// shows as one stroke. Segments outside the mask cost next to nothing; a single point draws nothing.
void rasterizeLine(uint8_t* mask, int stride, int width, int height, const Point* points, size_t count,
                   double halfWidth);

// The indices of the points that keep the polyline within `tolerance` of itself (Douglas and
// Peucker): the first and the last always, and each point farther than it from the line through
// the kept ones around it.
std::vector<uint32_t> simplifiedLine(const std::vector<Point>& points, double tolerance);

} // namespace platform
