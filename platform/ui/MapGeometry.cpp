/*
 * Converts between geographic positions and map geometry: distances on the WGS 84 ellipsoid,
 * regions sized in metres or fitted around points, and Web Mercator positions with the projection
 * that fits a region into a rectangle of points. Region sizing shares private conversions from
 * metres to degrees at a latitude. mapProjectionFitting and coordinateRegionAtScale work as a
 * pair: the first picks the scale at which a region's spans fit a rectangle, the second turns a
 * centre and a scale back into a region, and coordinateRegionThatFits chains them to widen a
 * region to a view's proportions.
 */
#include "platform/ui/MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace platform {

namespace {

// WGS 84.
constexpr double kSemiMajorAxis = 6378137.0;
// The semi-minor axis and the squared eccentricity below are both derived from the major axis and
// this flattening.
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kSemiMinorAxis = kSemiMajorAxis * (1.0 - kFlattening);
constexpr double kEccentricitySquared = kFlattening * (2.0 - kFlattening);
// Used only by the great-circle fallback in distanceBetweenCoordinates.
constexpr double kMeanRadius = 6371008.8;

// The largest spans a region may have: one full sweep of latitude and one of longitude.
constexpr double kMaximumLatitudeDelta = 180.0;
constexpr double kMaximumLongitudeDelta = 360.0;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double clampLatitude(double latitude) {
    return std::clamp(latitude, -90.0, 90.0);
}

// The longitude difference brought into (-180, 180], so that the short way round is taken.
double longitudeDifference(double from, double to) {
    // fmod keeps the sign of the difference, so both ends are corrected: from 170 to -170 gives
    // fmod(-340) = -340, then +360 = 20, which is 20 degrees east across the antimeridian; the
    // reverse gives 340, then -20.
    double difference = std::fmod(to - from, 360.0);
    if (difference > 180.0)
        difference -= 360.0;
    else if (difference <= -180.0)
        difference += 360.0;
    return difference;
}

// Haversine formula with lambda as the longitude difference in radians; the min stops rounding
// from pushing sqrt(h) above 1, where asin would return NaN.
double greatCircleDistance(double phi1, double phi2, double lambda) {
    const double dPhi = phi2 - phi1;
    const double h = std::sin(dPhi / 2.0) * std::sin(dPhi / 2.0) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(lambda / 2.0) * std::sin(lambda / 2.0);
    return 2.0 * kMeanRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Meridian radius of curvature a(1 − e²)/w^(3/2), with w = 1 − e² sin²φ, times π/180 to turn
// radians into degrees: about 110574 m per degree at the equator, growing towards the poles.
double metersPerDegreeOfLatitude(double latitude) {
    const double s = std::sin(radians(latitude));
    const double w = 1.0 - kEccentricitySquared * s * s;
    return std::numbers::pi * kSemiMajorAxis * (1.0 - kEccentricitySquared) / (180.0 * w * std::sqrt(w));
}

// Prime-vertical radius a/√w times cos φ, times π/180; it falls to zero at the poles, where
// spanFor then returns the maximum span.
double metersPerDegreeOfLongitude(double latitude) {
    const double s = std::sin(radians(latitude));
    return std::numbers::pi * kSemiMajorAxis * std::cos(radians(latitude)) /
           (180.0 * std::sqrt(1.0 - kEccentricitySquared * s * s));
}

// The negated comparisons also catch NaN. Metres that are not positive give 0; a rate that is not
// positive gives the maximum; otherwise the result is metres over the rate, capped. For example,
// 1000 m at the equator gives 1000 / 110574 ≈ 0.009 degrees of latitude.
double spanFor(double meters, double metersPerDegree, double maximum) {
    if (!(meters > 0.0))
        return 0.0;
    if (!(metersPerDegree > 0.0))
        return maximum;
    return std::min(maximum, meters / metersPerDegree);
}

} // namespace

bool isValidCoordinate(const Coordinate& c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90.0 &&
           c.latitude <= 90.0 && c.longitude >= -180.0 && c.longitude <= 180.0;
}

double distanceBetweenCoordinates(const Coordinate& from, const Coordinate& to) {
    // Checked before any trigonometry so that NaN cannot enter the iteration.
    if (!std::isfinite(from.latitude) || !std::isfinite(from.longitude) || !std::isfinite(to.latitude) ||
        !std::isfinite(to.longitude))
        return std::numeric_limits<double>::infinity();
    // Latitudes are clamped here, but the longitudes need no clamp because longitudeDifference
    // takes the short way round.
    const double phi1 = radians(clampLatitude(from.latitude));
    const double phi2 = radians(clampLatitude(to.latitude));
    const double L = radians(longitudeDifference(from.longitude, to.longitude));

    // Reduced latitudes on the auxiliary sphere, which the iteration works on in place of the
    // geodetic ones.
    const double U1 = std::atan((1.0 - kFlattening) * std::tan(phi1));
    const double U2 = std::atan((1.0 - kFlattening) * std::tan(phi2));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    // lambda starts at the longitude difference on the ellipsoid and is refined until it settles;
    // converged stays false if 200 rounds do not get there.
    double lambda = L;
    double sinSigma = 0.0, cosSigma = 0.0, sigma = 0.0, cosSqAlpha = 0.0, cos2SigmaM = 0.0;
    bool converged = false;
    for (int i = 0; i < 200; ++i) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        const double a = cosU2 * sinLambda;
        const double b = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(a * a + b * b);
        // sinSigma is 0 only when the two positions coincide, and returning at once avoids
        // dividing by it below.
        if (sinSigma == 0.0)
            return 0.0; // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
        // cosSqAlpha is 0 when the line runs along the equator, where the division would fail, so
        // the term is taken as 0.
        cos2SigmaM = cosSqAlpha != 0.0 ? cosSigma - 2.0 * sinU1 * sinU2 / cosSqAlpha : 0.0; // on the equator
        const double C = kFlattening / 16.0 * cosSqAlpha * (4.0 + kFlattening * (4.0 - 3.0 * cosSqAlpha));
        const double previous = lambda;
        lambda = L + (1.0 - C) * kFlattening * sinAlpha *
                         (sigma + C * sinSigma *
                                      (cos2SigmaM + C * cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM)));
        // Settled once lambda moves by less than 1e-12 radians between rounds.
        if (std::fabs(lambda - previous) < 1e-12) {
            converged = true;
            break;
        }
    }
    // The fallback uses the geodetic latitudes and the original longitude difference on a sphere
    // of the mean radius.
    if (!converged)
        return greatCircleDistance(phi1, phi2, L);

    // uSq is cos²α times (a² − b²)/b²; A and B are Vincenty's series in it, deltaSigma corrects
    // the spherical arc sigma, and the distance is b·A·(σ − Δσ).
    const double uSq = cosSqAlpha * (kSemiMajorAxis * kSemiMajorAxis - kSemiMinorAxis * kSemiMinorAxis) /
                       (kSemiMinorAxis * kSemiMinorAxis);
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
    const double deltaSigma = B * sinSigma *
                              (cos2SigmaM + B / 4.0 *
                                                (cosSigma * (-1.0 + 2.0 * cos2SigmaM * cos2SigmaM) -
                                                 B / 6.0 * cos2SigmaM * (-3.0 + 4.0 * sinSigma * sinSigma) *
                                                     (-3.0 + 4.0 * cos2SigmaM * cos2SigmaM)));
    return kSemiMinorAxis * A * (sigma - deltaSigma);
}

CoordinateRegion coordinateRegionMake(const Coordinate& center, const CoordinateSpan& span) {
    return {center, span};
}

CoordinateRegion coordinateRegionMakeWithDistance(const Coordinate& center, double latitudinalMeters,
                                                  double longitudinalMeters) {
    // A non-finite latitude is measured as if at the equator, but the centre is returned exactly
    // as given.
    const double latitude = std::isfinite(center.latitude) ? clampLatitude(center.latitude) : 0.0;
    return {center,
            {spanFor(latitudinalMeters, metersPerDegreeOfLatitude(latitude), kMaximumLatitudeDelta),
             spanFor(longitudinalMeters, metersPerDegreeOfLongitude(latitude), kMaximumLongitudeDelta)}};
}

std::optional<CoordinateRegion> coordinateRegionFitting(const std::vector<Coordinate>& coordinates,
                                                        double marginFraction, double minimumMeters) {
    std::optional<double> south, north, west, east;
    // The box is taken on raw longitudes without wrapping: points at 179 and -179 give a box 358
    // degrees wide centred on 0.
    for (const auto& c : coordinates) {
        if (!isValidCoordinate(c))
            continue;
        south = std::min(south.value_or(c.latitude), c.latitude);
        north = std::max(north.value_or(c.latitude), c.latitude);
        west = std::min(west.value_or(c.longitude), c.longitude);
        east = std::max(east.value_or(c.longitude), c.longitude);
    }
    // south is set together with the other three, so testing it alone tells whether any coordinate
    // was valid.
    if (!south)
        return std::nullopt;
    const Coordinate center{(*south + *north) / 2.0, (*west + *east) / 2.0};
    // The margin multiplies the span because a fraction is added on each side: 0.1 turns a
    // 2-degree span into 2.4 degrees; a negative fraction counts as 0.
    const double margin = 1.0 + 2.0 * std::max(0.0, marginFraction);
    // The minimum is measured in metres at the fitted centre, so its span in degrees of longitude
    // grows towards the poles.
    const CoordinateRegion minimum = coordinateRegionMakeWithDistance(center, minimumMeters, minimumMeters);
    // A single point has zero extents, so the region comes out at the minimum size around it; the
    // caps apply last, after the minimum.
    return CoordinateRegion{
        center,
        {std::min(kMaximumLatitudeDelta, std::max((*north - *south) * margin, minimum.span.latitudeDelta)),
         std::min(kMaximumLongitudeDelta, std::max((*east - *west) * margin, minimum.span.longitudeDelta))}};
}

} // namespace platform

namespace platform {

namespace {

constexpr double kMercatorPi = std::numbers::pi;
// Half the smallest extent a map shows, in Mercator units (a few centimetres), so that a region of
// no span still has a scale.
constexpr double kSmallestHalfExtent = 1.0e-9;

} // namespace

// Linear and unbounded: -180 gives 0, 0 gives 0.5, 180 gives 1, and 540 gives 2.
double mercatorX(double longitude) {
    return (longitude + 180.0) / 360.0;
}

// y = (1 − ln(tan φ + sec φ)/π)/2, so latitude 0 gives 0.5; the clamp keeps the logarithm finite,
// and at the limit y comes out near 0 in the north and near 1 in the south.
double mercatorY(double latitude) {
    const double lat =
        std::clamp(latitude, -kMercatorMaximumLatitude, kMercatorMaximumLatitude) * kMercatorPi / 180.0;
    return (1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kMercatorPi) / 2.0;
}

double longitudeOfMercatorX(double x) {
    return x * 360.0 - 180.0;
}

// Inverse of mercatorY without a clamp: y 0.5 gives 0, and y outside [0, 1] gives latitudes past
// the Mercator limit but never past the poles.
double latitudeOfMercatorY(double y) {
    return std::atan(std::sinh(kMercatorPi * (1.0 - 2.0 * y))) * 180.0 / kMercatorPi;
}

MapProjection mapProjectionFitting(const CoordinateRegion& region, const Rect& bounds) {
    const double width = bounds.width();
    const double height = bounds.height();
    // Empty or NaN bounds give scale 0 with the origin in the middle; callers test the scale
    // before dividing by it.
    if (!(width > 0.0) || !(height > 0.0))
        return {bounds.midX(), bounds.midY(), 0.0};
    const double cx = mercatorX(region.center.longitude);
    const double cy = mercatorY(region.center.latitude);
    // The centre stays in the middle, so the side that reaches farther from it sets the height.
    const double halfWidth = std::max(region.span.longitudeDelta / 720.0, 0.0);
    const double north = cy - mercatorY(region.center.latitude + region.span.latitudeDelta / 2.0);
    const double south = mercatorY(region.center.latitude - region.span.latitudeDelta / 2.0) - cy;
    const double halfHeight = std::max({north, south, 0.0});
    // The smaller of the two ratios makes both spans fit; with one extent zero the other decides,
    // and with both zero kSmallestHalfExtent keeps the scale finite and positive.
    double scale = 0.0;
    if (halfWidth > 0.0 && halfHeight > 0.0)
        scale = std::min(width / (2.0 * halfWidth), height / (2.0 * halfHeight));
    else if (halfWidth > 0.0)
        scale = width / (2.0 * halfWidth);
    else if (halfHeight > 0.0)
        scale = height / (2.0 * halfHeight);
    else
        scale = std::min(width, height) / (2.0 * kSmallestHalfExtent);
    // The origin is chosen so that the centre's Mercator point lands on the middle of the bounds.
    return {bounds.midX() - cx * scale, bounds.midY() - cy * scale, scale};
}

// Needs a positive, finite scale; coordinateRegionThatFits and MapView::handlePan check it before
// calling.
CoordinateRegion coordinateRegionAtScale(const Coordinate& center, double scale, Size size) {
    const double cy = mercatorY(center.latitude);
    // Half the height in points divided by the scale is half the height in Mercator units; y grows
    // south, so subtracting gives the north edge and adding gives the south edge.
    const double north = latitudeOfMercatorY(cy - size.height / 2.0 / scale);
    const double south = latitudeOfMercatorY(cy + size.height / 2.0 / scale);
    // A region reaches as far north as south in degrees, which Mercator draws longer towards the
    // pole: the nearer edge sets the span, so that fitting the region again gives the same scale.
    const double reach = std::min(north - center.latitude, center.latitude - south);
    // The longitude span is the view's width as a fraction of the world, in degrees; the latitude
    // span is twice the nearer reach, never negative.
    return {center, {2.0 * std::max(reach, 0.0), size.width / scale * 360.0}};
}

CoordinateRegion coordinateRegionThatFits(const CoordinateRegion& region, Size size) {
    // Only the scale is used, so the rectangle can sit at the origin.
    const MapProjection p = mapProjectionFitting(region, {0.0, 0.0, size.width, size.height});
    if (!(p.scale > 0.0) || !std::isfinite(p.scale))
        return region;
    return coordinateRegionAtScale(region.center, p.scale, size);
}

} // namespace platform
