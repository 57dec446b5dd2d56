#pragma once

#include "platform/foundation/Coordinate.h"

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

} // namespace platform
