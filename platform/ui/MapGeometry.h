#pragma once

#include "platform/foundation/Coordinate.h"
#include "platform/ui/Geometry.h"

#include <optional>
#include <vector>

namespace platform {

// How far a region of a map reaches from edge to edge, in degrees.
struct CoordinateSpan {
    double latitudeDelta = 0.0;
    double longitudeDelta = 0.0;

    friend bool operator==(const CoordinateSpan&, const CoordinateSpan&) = default;
};

// The part of the earth a map shows: a centre and a span.
struct CoordinateRegion {
    Coordinate center;
    CoordinateSpan span;

    friend bool operator==(const CoordinateRegion&, const CoordinateRegion&) = default;
};

// Latitude within [-90, 90] and longitude within [-180, 180], both finite.
bool isValidCoordinate(const Coordinate& coordinate);

// The distance in metres between two positions along the surface of the WGS 84 ellipsoid
// (Vincenty's inverse formula; a great circle on the mean radius where that does not converge,
// which happens only for nearly opposite points). Latitudes beyond a pole count as the pole; a
// position that is not finite is infinitely far from every other.
double distanceBetweenCoordinates(const Coordinate& from, const Coordinate& to);

CoordinateRegion coordinateRegionMake(const Coordinate& center, const CoordinateSpan& span);

// The region around the centre that reaches the given number of metres from north to south and
// from east to west. Spans are capped at 180 degrees of latitude and 360 of longitude.
CoordinateRegion coordinateRegionMakeWithDistance(const Coordinate& center, double latitudinalMeters,
                                                  double longitudinalMeters);

// The smallest region that shows every coordinate with a margin of marginFraction of the span on
// each side, at least minimumMeters wide and high; nothing for an empty list. Coordinates that
// are not valid are left out.
std::optional<CoordinateRegion> coordinateRegionFitting(const std::vector<Coordinate>& coordinates,
                                                        double marginFraction, double minimumMeters);

// Web Mercator, the projection of the map and its tiles: x grows east from the antimeridian and y
// south from the northern limit, both over [0, 1] for the world. Longitudes outside [-180, 180] go
// on past the world's edge; latitudes are held within the limits, where the square world ends.
constexpr double kMercatorMaximumLatitude = 85.0511287798066;
double mercatorX(double longitude);
double mercatorY(double latitude);
double longitudeOfMercatorX(double x);
double latitudeOfMercatorY(double y);

// Where a map's positions fall in its bounds: the Mercator world at one scale both ways, its
// origin at (x0, y0) and `scale` points wide.
struct MapProjection {
    double x0 = 0.0;
    double y0 = 0.0;
    double scale = 0.0;

    Point pointForCoordinate(const Coordinate& coordinate) const {
        return {x0 + mercatorX(coordinate.longitude) * scale, y0 + mercatorY(coordinate.latitude) * scale};
    }
    Coordinate coordinateForPoint(Point point) const {
        return {latitudeOfMercatorY((point.y - y0) / scale), longitudeOfMercatorX((point.x - x0) / scale)};
    }
    friend bool operator==(const MapProjection&, const MapProjection&) = default;
};

// The region a view of the size shows for the region, with its centre in the view's centre: the
// region widened one way, at the Mercator scale of its latitudes, so that the map keeps its
// proportions. It contains the region. The region back for a size that is empty.
CoordinateRegion coordinateRegionThatFits(const CoordinateRegion& region, Size size);
// The region a view of the size shows about the centre at the scale (points across the Mercator
// world): its east and west at the view's sides, and north or south (the one nearer in degrees)
// at its top or bottom.
CoordinateRegion coordinateRegionAtScale(const Coordinate& center, double scale, Size size);
// How a view of the bounds places positions when it shows the region so.
MapProjection mapProjectionFitting(const CoordinateRegion& region, const Rect& bounds);

} // namespace platform
