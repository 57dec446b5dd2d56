#pragma once

#include "platform/foundation/Coordinate.h"
#include "platform/ui/MapGeometry.h"

#include <compare>
#include <vector>

namespace platform {

// One raster tile of the common z/x/y scheme: Web Mercator, 2^z by 2^z tiles of 256 pixels, x
// growing east from the antimeridian and y growing south from the northern limit.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;

    friend auto operator<=>(const TileKey&, const TileKey&) = default;
};

// A tile that a region shows: the tile to fetch, and its column counted on from the region's
// own side of the antimeridian, so that tiles across it are placed beside the others.
struct TileCover {
    TileKey key;
    int column = 0;

    friend bool operator==(const TileCover&, const TileCover&) = default;
};

namespace tiles {

constexpr int kTileSize = 256;
constexpr int kMaximumZoom = 19;
// The latitude where the square Web Mercator world ends; the tiles reach no further.
constexpr double kMaximumLatitude = kMercatorMaximumLatitude;
// A region that would need more tiles than this at its zoom is left to the backdrop.
constexpr size_t kMaximumCover = 400;

// Tile coordinates (fractional: the whole part is the tile, the rest where in it) of a position
// at a zoom. Longitudes outside [-180, 180] go on past the world's edge (x below 0 or past
// 2^z); latitudes are held within the Mercator limits.
double tileX(double longitude, int z);
double tileY(double latitude, int z);
// The longitude of a tile column's west edge and the latitude of a tile row's north edge.
double longitudeOfTileX(double x, int z);
double latitudeOfTileY(double y, int z);

// The tile that holds the position at the zoom (x wrapped into the world).
TileKey tileForCoordinate(const Coordinate& coordinate, int z);

// The zoom whose tiles, drawn at their own size, come closest to the given number of screen
// pixels per degree of longitude; within [0, kMaximumZoom].
int zoomForScale(double pixelsPerDegreeLongitude);

// The tiles that a region covers at the zoom, the tiles nearest its centre first. Rows stop at the
// Mercator limits; columns run on across the antimeridian (their keys wrapped into the world).
// Empty for a region that is not valid or needs more than kMaximumCover tiles.
std::vector<TileCover> tilesCovering(const CoordinateRegion& region, int z);

} // namespace tiles

} // namespace platform
