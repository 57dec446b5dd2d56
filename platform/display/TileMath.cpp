/*
 * Converts positions to and from the fractional tile coordinates of the z/x/y scheme, picks a zoom
 * for a screen scale, and lists the tiles a region covers. The fractional conversions scale the
 * unit Mercator values by 2^z. The whole-tile functions floor those values, clamp rows into the
 * world and wrap columns, and tilesCovering also keeps each tile's unwrapped column.
 */
#include "platform/display/TileMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::tiles {

namespace {

double worldTiles(int z) {
    return std::ldexp(1.0, z);
}

// C++ % keeps the sign of the column, so n is added before the second %: at z 2, column -1 gives
// -1 % 4 = -1, then 3 % 4 = 3.
int wrapped(int column, int z) {
    const int n = 1 << z;
    return ((column % n) + n) % n;
}

} // namespace

double tileX(double longitude, int z) {
    return mercatorX(longitude) * worldTiles(z);
}

double tileY(double latitude, int z) {
    return mercatorY(latitude) * worldTiles(z);
}

double longitudeOfTileX(double x, int z) {
    return longitudeOfMercatorX(x / worldTiles(z));
}

double latitudeOfTileY(double y, int z) {
    return latitudeOfMercatorY(y / worldTiles(z));
}

TileKey tileForCoordinate(const Coordinate& coordinate, int z) {
    const int n = 1 << z;
    const int x = static_cast<int>(std::floor(tileX(coordinate.longitude, z)));
    // A position at the southern limit has tileY exactly n; the clamp puts it in the last row.
    const int y = std::clamp(static_cast<int>(std::floor(tileY(coordinate.latitude, z))), 0, n - 1);
    return {z, wrapped(x, z), y};
}

int zoomForScale(double pixelsPerDegreeLongitude) {
    // NaN fails the comparison too, so it gives 0 like a zero or negative scale.
    if (!(pixelsPerDegreeLongitude > 0.0) || !std::isfinite(pixelsPerDegreeLongitude))
        return 0;
    // At zoom z a degree of longitude is 256 * 2^z / 360 pixels of tile.
    const double z = std::log2(pixelsPerDegreeLongitude * 360.0 / kTileSize);
    // At 256 * 8 / 360 ≈ 5.69 pixels per degree, z is log2(8) = 3; lround takes the nearest zoom.
    return std::clamp(static_cast<int>(std::lround(z)), 0, kMaximumZoom);
}

std::vector<TileCover> tilesCovering(const CoordinateRegion& region, int z) {
    std::vector<TileCover> cover;
    if (z < 0 || z > kMaximumZoom || !isValidCoordinate(region.center) ||
        !(region.span.latitudeDelta >= 0.0) || !(region.span.longitudeDelta >= 0.0) ||
        !std::isfinite(region.span.latitudeDelta) || !std::isfinite(region.span.longitudeDelta))
        return cover;
    const double west = region.center.longitude - region.span.longitudeDelta / 2.0;
    const double east = region.center.longitude + region.span.longitudeDelta / 2.0;
    const double north = std::min(region.center.latitude + region.span.latitudeDelta / 2.0, kMaximumLatitude);
    const double south =
        std::max(region.center.latitude - region.span.latitudeDelta / 2.0, -kMaximumLatitude);
    if (north <= south)
        return cover;
    const int n = 1 << z;
    // With west at tileX 1.4 and east exactly at 3.0, columns 1 and 2 are taken; east at 3.2 would
    // take column 3 too.
    const double firstX = std::floor(tileX(west, z));
    // A tile that the region's east edge only touches is not shown.
    const double lastX = std::ceil(tileX(east, z)) - 1.0;
    const int firstY = std::clamp(static_cast<int>(std::floor(tileY(north, z))), 0, n - 1);
    const int lastY = std::clamp(static_cast<int>(std::ceil(tileY(south, z))) - 1, firstY, n - 1);
    // A span on a column boundary can put lastX below firstX, e.g. west and east both at 3.0 give
    // 3 and 2; one column is still counted and looped over.
    const double columns = std::max(lastX - firstX + 1.0, 1.0);
    if (columns * (lastY - firstY + 1) > static_cast<double>(kMaximumCover))
        return cover;
    for (int y = firstY; y <= lastY; ++y)
        for (int column = static_cast<int>(firstX); column <= static_cast<int>(std::max(lastX, firstX));
             ++column)
            cover.push_back({{z, wrapped(column, z), y}, column});
    const double cx = tileX(region.center.longitude, z);
    const double cy = tileY(region.center.latitude, z);
    // The distance runs from each tile's centre to the region's centre in tile units, using the
    // unwrapped column so that tiles across the antimeridian are measured from the region's side.
    auto distance = [&](const TileCover& t) {
        const double dx = t.column + 0.5 - cx;
        const double dy = t.key.y + 0.5 - cy;
        return dx * dx + dy * dy;
    };
    // stable_sort keeps the row-by-row order among tiles at equal distance.
    std::stable_sort(cover.begin(), cover.end(),
                     [&](const TileCover& a, const TileCover& b) { return distance(a) < distance(b); });
    return cover;
}

} // namespace platform::tiles
