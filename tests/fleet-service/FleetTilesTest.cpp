/*
 * Checks the map tile routes of the fleet service through the fixture's client. A known tile comes
 * back as an uncompressed PNG, and the satellite layer at the same z/x/y differs from the standard
 * one. Asking again returns the same bytes. Malformed or out-of-range paths get 404, and a POST
 * gets 405.
 */
#include "fleet-service/DemoTiles.h"
#include "tests/fleet-service/FleetServiceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using FleetTiles = FleetServiceFixture;

namespace {

// The bytes every PNG body must start with; compared only at the start of the body below.
constexpr const char* kPNGSignature = "\x89PNG\r\n\x1a\n";

} // namespace

TEST_F(FleetTiles, servesPNGTilesOfTheCityToEveryClient) {
    // The city centre at street zoom, no bearer token.
    auto standard = m_client->Get("/tiles/16/35676/23364.png");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->status, 200);
    EXPECT_EQ(standard->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(standard->get_header_value("Content-Encoding"), "") << "pictures are not compressed again";
    // rfind with start position 0 can only match at index 0, so this checks the prefix of the body
    // without searching the rest.
    EXPECT_EQ(standard->body.rfind(kPNGSignature, 0), 0u);

    auto satellite = m_client->Get("/tiles/satellite/16/35676/23364.png");
    ASSERT_TRUE(satellite);
    EXPECT_EQ(satellite->status, 200);
    EXPECT_NE(satellite->body, standard->body);

    // The same tile every time, so that caches and neighbouring tiles agree.
    auto again = m_client->Get("/tiles/16/35676/23364.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, standard->body);
}

TEST_F(FleetTiles, refusesPathsThatNameNoTile) {
    // At zoom 3 x and y run from 0 to 7, so 8 is one past the edge; the two 200 rows show that
    // valid tiles still pass.
    const std::pair<const char*, int> cases[] = {
        {"/tiles/3/8/1.png", 404},         // x beyond the world at zoom 3
        {"/tiles/3/1/8.png", 404},         // y beyond it
        {"/tiles/20/0/0.png", 404},        // deeper than the tiles go
        {"/tiles/3/1/1.jpg", 404},
        {"/tiles/3/1.png", 404},
        {"/tiles/-1/0/0.png", 404},
        {"/tiles/3/1/1.png/x", 404},
        {"/tiles/99999999999/1/1.png", 404},
        {"/tiles/satellite/3/1/1.png", 200},
        {"/tiles/0/0/0.png", 200},
    };
    for (const auto& [path, status] : cases) {
        SCOPED_TRACE(path);
        auto answer = m_client->Get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status);
    }
    // A valid tile path asked with the wrong method gets 405 rather than 404.
    auto posted = m_client->Post("/tiles/0/0/0.png", "", "text/plain");
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->status, 405);
}
