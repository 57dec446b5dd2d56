#include "platform/display/TileMath.h"
#include "platform/display/TileSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

TEST(TileMath, coordinatesFallInTheTilesOfTheCommonScheme) {
    struct Case {
        double latitude, longitude;
        int z, x, y;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 1, 1, 1},
        {45.8131, 15.9775, 13, 4459, 2920},
        {45.8131, 15.9775, 16, 35676, 23364},
        {51.5074, -0.1278, 10, 511, 340},
        {-33.8688, 151.2093, 12, 3768, 2457},
        {40.7128, -74.0060, 15, 9647, 12320},
        // The antimeridian: both of its sides are the first column; just west of it, the last.
        {0, 180, 3, 0, 4},
        {0, -180, 3, 0, 4},
        {0, 179.999, 2, 3, 2},
        {0, 190, 3, 0, 4},
        // Beyond the Mercator limits the first and the last rows.
        {90, 0, 4, 8, 0},
        {-90, 0, 4, 8, 15},
        {85.1, 0, 3, 4, 0},
        {-85.1, 0, 3, 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.latitude) + ", " + std::to_string(c.longitude) + " z" +
                     std::to_string(c.z));
        EXPECT_EQ(tiles::tileForCoordinate({c.latitude, c.longitude}, c.z), (TileKey{c.z, c.x, c.y}));
    }
}

TEST(TileMath, tileEdgesGoBackToTheirPositions) {
    for (int z : {0, 5, 12, 19}) {
        SCOPED_TRACE(z);
        EXPECT_NEAR(tiles::longitudeOfTileX(tiles::tileX(15.9775, z), z), 15.9775, 1e-9);
        EXPECT_NEAR(tiles::latitudeOfTileY(tiles::tileY(45.8131, z), z), 45.8131, 1e-9);
        EXPECT_NEAR(tiles::latitudeOfTileY(0, z), tiles::kMaximumLatitude, 1e-9);
        EXPECT_NEAR(tiles::latitudeOfTileY(std::ldexp(1.0, z), z), -tiles::kMaximumLatitude, 1e-9);
    }
}

TEST(TileMath, theZoomFitsTheScreenPixelsOfADegree) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, int> cases[] = {
        {256.0 / 360.0, 0},
        {256.0 / 360.0 * 4096, 12},
        // Between two zooms the nearer one (on the doubling scale).
        {256.0 / 360.0 * 4096 * 1.3, 12},
        {256.0 / 360.0 * 4096 * 1.5, 13},
        {256.0 / 360.0 * std::ldexp(1.0, 25), tiles::kMaximumZoom},
        {0.001, 0},
        {0.0, 0},
        {-5.0, 0},
        {nan, 0},
    };
    for (const auto& [pixels, zoom] : cases) {
        SCOPED_TRACE(pixels);
        EXPECT_EQ(tiles::zoomForScale(pixels), zoom);
    }
}

TEST(TileMath, aRegionIsCoveredByTheTilesItShowsNearestTheCentreFirst) {
    struct Case {
        const char* name;
        CoordinateRegion region;
        int z;
        // Keys and columns, in any order.
        std::set<std::pair<std::vector<int>, int>> tiles;
    };
    const Case cases[] = {
        {"around the origin",
         {{0, 0}, {10, 10}},
         2,
         {{{2, 1, 1}, 1}, {{2, 2, 1}, 2}, {{2, 1, 2}, 1}, {{2, 2, 2}, 2}}},
        {"inside one tile", {{45.8131, 15.9775}, {0.001, 0.001}}, 13, {{{13, 4459, 2920}, 4459}}},
        // Across the antimeridian the columns go on past the world's edge; the keys wrap.
        {"across the antimeridian",
         {{0, 180}, {10, 20}},
         3,
         {{{3, 7, 3}, 7}, {{3, 0, 3}, 8}, {{3, 7, 4}, 7}, {{3, 0, 4}, 8}}},
        {"across it from the west",
         {{0, -180}, {10, 20}},
         3,
         {{{3, 7, 3}, -1}, {{3, 0, 3}, 0}, {{3, 7, 4}, -1}, {{3, 0, 4}, 0}}},
        // Past the northern limit there are no tiles: only the first row shows.
        {"over the pole", {{80, 0}, {20, 10}}, 2, {{{2, 1, 0}, 1}, {{2, 2, 0}, 2}}},
        {"wholly beyond the limit", {{89, 0}, {1, 1}}, 4, {}},
        {"too many tiles", {{0, 0}, {170, 360}}, 10, {}},
        {"a centre off the earth", {{100, 0}, {1, 1}}, 3, {}},
        {"a span that is no number", {{0, 0}, {std::numeric_limits<double>::infinity(), 1}}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cover = tiles::tilesCovering(c.region, c.z);
        std::set<std::pair<std::vector<int>, int>> found;
        for (const auto& t : cover)
            found.insert({{t.key.z, t.key.x, t.key.y}, t.column});
        EXPECT_EQ(found, c.tiles);
        EXPECT_EQ(found.size(), cover.size()) << "a tile is there twice";
    }
    const auto cover = tiles::tilesCovering({{45.8131, 15.9775}, {0.05, 0.05}}, 16);
    ASSERT_FALSE(cover.empty());
    EXPECT_EQ(cover.front().key, tiles::tileForCoordinate({45.8131, 15.9775}, 16));
}

TEST(TileSources, templatesNeedTheThreePlaceholdersOnHttp) {
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:8470/tiles/{z}/{x}/{y}.png", true},
        {"https://tiles.example/{z}/{x}/{y}@2x.png?key=a", true},
        {"http://tiles.example/{z}/{x}.png", false},
        {"file:///tmp/{z}/{x}/{y}.png", false},
        {"http://tiles.example/{z}/{x}/{y} .png", false},
        {"http://tiles.example/{z}/{x}/{y}\n.png", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TileSources::isValidTemplate(text), valid);
    }
    EXPECT_EQ(TileSources::urlFor("http://h/{z}/{x}/{y}.png?z={z}", {14, 8943, 5841}),
              "http://h/14/8943/5841.png?z=14");
}

TEST(TileSources, theCommandLineSetsTheSourcesAndKeepsTheOtherArguments) {
    auto& sources = TileSources::current();
    const auto standard = sources.templateFor(MapType::Standard);
    const auto satellite = sources.templateFor(MapType::Satellite);

    std::vector<std::string> words = {"velmoro",
                                      "--map-tiles",
                                      "http://a/{z}/{x}/{y}.png",
                                      "--device",
                                      "pad",
                                      "--satellite-tiles=http://b/{z}/{x}/{y}.png",
                                      "velmorocom://vehicles"};
    std::vector<char*> arguments;
    for (auto& w : words)
        arguments.push_back(w.data());
    std::string error;
    ASSERT_TRUE(takeTileOptions(arguments, error)) << error;
    std::vector<std::string> left(arguments.begin(), arguments.end());
    EXPECT_EQ(left, (std::vector<std::string>{"velmoro", "--device", "pad", "velmorocom://vehicles"}));
    EXPECT_EQ(sources.templateFor(MapType::Standard), "http://a/{z}/{x}/{y}.png");
    EXPECT_EQ(sources.templateFor(MapType::Satellite), "http://b/{z}/{x}/{y}.png");
    EXPECT_EQ(sources.templateFor(MapType::Hybrid), "http://b/{z}/{x}/{y}.png");

    for (std::vector<std::string> bad :
         {std::vector<std::string>{"velmoro", "--map-tiles"},
          std::vector<std::string>{"velmoro", "--satellite-tiles=http://b/{z}.png"}}) {
        std::vector<char*> args;
        for (auto& w : bad)
            args.push_back(w.data());
        std::string problem;
        EXPECT_FALSE(takeTileOptions(args, problem));
        EXPECT_FALSE(problem.empty());
    }
    EXPECT_EQ(sources.templateFor(MapType::Satellite), "http://b/{z}/{x}/{y}.png")
        << "a bad template changes nothing";

    sources.setTemplate(MapType::Standard, standard);
    sources.setTemplate(MapType::Satellite, satellite);
}
