/*
 * Tests the map geometry helpers. The geodesic distance between coordinates is checked against
 * known values and against opposite, out-of-range and NaN input. Regions are built from a centre
 * and distances in metres, and regions are fitted around a list of coordinates with a margin and a
 * minimum size. Several checks measure a region's span back with the distance function, so the two
 * helpers are tested against each other.
 */
#include "platform/ui/MapGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::Coordinate;
using platform::coordinateRegionFitting;
using platform::coordinateRegionMakeWithDistance;
using platform::distanceBetweenCoordinates;

TEST(MapGeometryDistance, matchesKnownGeodesics) {
    // One expected distance, with its tolerance in metres; zero tolerance demands an exact result.
    struct Case {
        const char* name;
        Coordinate from;
        Coordinate to;
        double meters;
        double tolerance;
    };
    const Case cases[] = {
        // The classic test line of the ellipsoidal formula.
        {"Flinders Peak to Buninyong",
         {-37.95103342, 144.42486789},
         {-37.65282114, 143.92649554},
         54972.271,
         0.01},
        {"one degree of longitude on the equator", {0.0, 0.0}, {0.0, 1.0}, 111319.491, 0.01},
        {"one degree of latitude at the equator", {0.0, 0.0}, {1.0, 0.0}, 110574.389, 0.01},
        {"the same point", {45.0, 16.0}, {45.0, 16.0}, 0.0, 0.0},
        {"across the antimeridian takes the short way", {0.0, 179.5}, {0.0, -179.5}, 111319.491, 0.01},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(distanceBetweenCoordinates(c.from, c.to), c.meters, c.tolerance);
        // Both argument orders are checked, so the result must not depend on which point comes
        // first.
        EXPECT_NEAR(distanceBetweenCoordinates(c.to, c.from), c.meters, c.tolerance);
    }
}

TEST(MapGeometryDistance, tellsPointsAroundOneMetreApart) {
    // The live trail keeps a position only when it lies more than one metre from the last one.
    const Coordinate start{45.8150, 15.9819};
    // Metres per degree of latitude here, measured over a thousandth of a degree; 0.99 and 1.01
    // divided by it give offsets just under and just over one metre.
    const double metrePerDegree =
        distanceBetweenCoordinates(start, {start.latitude + 0.001, start.longitude}) / 0.001;
    EXPECT_LT(distanceBetweenCoordinates(start, {start.latitude + 0.99 / metrePerDegree, start.longitude}),
              1.0);
    EXPECT_GT(distanceBetweenCoordinates(start, {start.latitude + 1.01 / metrePerDegree, start.longitude}),
              1.0);
}

TEST(MapGeometryDistance, staysFiniteForOppositeAndOddPoints) {
    // Nearly opposite points make the ellipsoidal iteration fail; the answer is still about half
    // the earth round.
    const double opposite = distanceBetweenCoordinates({0.0, 0.0}, {0.5, 179.7});
    // isfinite rules out NaN as well as infinity.
    EXPECT_TRUE(std::isfinite(opposite));
    // The tolerance of 0.2e6 m accepts any answer near half the earth's circumference.
    EXPECT_NEAR(opposite, 19.9e6, 0.2e6);
    // Beyond the pole counts as the pole; positions that are not numbers are infinitely far.
    EXPECT_DOUBLE_EQ(distanceBetweenCoordinates({95.0, 10.0}, {90.0, 10.0}), 0.0);
    // isinf returns true for infinity of either sign, so NaN input must yield infinity, not NaN.
    EXPECT_TRUE(std::isinf(distanceBetweenCoordinates({NAN, 0.0}, {0.0, 0.0})));
}

TEST(MapGeometryRegion, spansTheGivenDistance) {
    const Coordinate center{45.8150, 15.9819};
    const auto region = coordinateRegionMakeWithDistance(center, 2000.0, 2000.0);
    EXPECT_EQ(region.center, center);
    // Half the latitude span on each side of the centre, along one meridian, should measure the
    // full 2000 m.
    const double northSouth =
        distanceBetweenCoordinates({center.latitude - region.span.latitudeDelta / 2.0, 15.9819},
                                   {center.latitude + region.span.latitudeDelta / 2.0, 15.9819});
    const double eastWest =
        distanceBetweenCoordinates({center.latitude, center.longitude - region.span.longitudeDelta / 2.0},
                                   {center.latitude, center.longitude + region.span.longitudeDelta / 2.0});
    // Both spans must come within one metre of the 2000 m asked for.
    EXPECT_NEAR(northSouth, 2000.0, 1.0);
    EXPECT_NEAR(eastWest, 2000.0, 1.0);
    // At a pole a distance east to west covers every longitude.
    EXPECT_DOUBLE_EQ(coordinateRegionMakeWithDistance({90.0, 0.0}, 2000.0, 2000.0).span.longitudeDelta,
                     360.0);
}

TEST(MapGeometryRegion, fitsCoordinatesWithMarginAndMinimum) {
    // The point at latitude 200 is left out of the box, which is 45 to 46 by 15 to 17. With margin
    // 0.1 each span is 1.2 times the extent, so 1 becomes 1.2 and 2 becomes 2.4; a minimum of 0
    // sets no floor.
    const auto region = coordinateRegionFitting({{45.0, 15.0}, {46.0, 17.0}, {200.0, 0.0}}, 0.1, 0.0);
    ASSERT_TRUE(region);
    EXPECT_DOUBLE_EQ(region->center.latitude, 45.5);
    EXPECT_DOUBLE_EQ(region->center.longitude, 16.0);
    EXPECT_NEAR(region->span.latitudeDelta, 1.2, 1e-12);
    EXPECT_NEAR(region->span.longitudeDelta, 2.4, 1e-12);

    // A single point has no extent, so the span is that of a 500 m by 500 m region about the
    // point.
    const auto single = coordinateRegionFitting({{45.0, 15.0}}, 0.1, 500.0);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->center, (Coordinate{45.0, 15.0}));
    EXPECT_EQ(single->span, coordinateRegionMakeWithDistance({45.0, 15.0}, 500.0, 500.0).span);

    // An empty list, or one whose only point is NaN, yields no region.
    EXPECT_FALSE(coordinateRegionFitting({}, 0.1, 500.0));
    EXPECT_FALSE(coordinateRegionFitting({{NAN, 1.0}}, 0.1, 500.0));
}
