// The map's raster tiles against the fleet service's tiles of the demo city, over real HTTP.
#include "fleet-service/DemoFleet.h"
#include "fleet-service/FleetServer.h"
#include "platform/display/MapTileLayer.h"
#include "platform/display/TileSources.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "tests/display/PaintFixture.h"
#include "tests/display/TilePictures.h"
#include "tests/support/LocalHttpServer.h"

#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

using namespace platform;

namespace {

// The demo tiles' colours of a street map and of a satellite picture.
const Color kAvenue = Color::colorWithRed(0.99, 0.88, 0.60, 1.0);
const Color kSatelliteAvenue = Color::colorWithRed(0.48, 0.47, 0.44, 1.0);
const Color kTrail = Color::colorWithRed(0.90, 0.10, 0.29, 1.0);
// The colour of the tiles of the tests' own tile servers.
const Color kServed = Color::colorWithRed(0.20, 0.60, 0.90, 1.0);

Coordinate gridPosition(double column, double row) {
    Coordinate c;
    fleet::DemoFleet::gridPosition(column, row, c.latitude, c.longitude);
    return c;
}

class TrailDelegate : public MapViewDelegate {
public:
    std::shared_ptr<OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<MapView>&,
                              const std::shared_ptr<Overlay>& overlay) override {
        auto renderer = std::make_shared<PolylineRenderer>(std::dynamic_pointer_cast<Polyline>(overlay));
        renderer->setStrokeColor(kTrail);
        renderer->setLineWidth(2.0);
        return renderer;
    }
};

class MapTiles : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        fleet::FleetSettings settings;
        settings.port = 0;
        settings.logRequests = false;
        m_service = std::make_unique<fleet::FleetServer>(settings);
        std::string error;
        ASSERT_TRUE(m_service->start(error)) << error;
        m_standard = TileSources::current().templateFor(MapType::Standard);
        m_satellite = TileSources::current().templateFor(MapType::Satellite);
        // Each test has its own tile names, so that no tile comes from the disk cache of another.
        static std::atomic<int> run{0};
        const std::string query = "?run=" + std::to_string(++run) + "-" + std::to_string(::getpid());
        TileSources::current().setTemplate(MapType::Standard,
                                           m_service->baseURL() + "/tiles/{z}/{x}/{y}.png" + query);
        TileSources::current().setTemplate(MapType::Satellite,
                                           m_service->baseURL() + "/tiles/satellite/{z}/{x}/{y}.png" + query);

        map = std::make_shared<MapView>(Rect(0, 0, 320, 568));
        map->setDelegate(delegate);
        showView(map);
        // Uniform scale around the middle of a block of the avenue of row 0, at street zoom.
        show(gridPosition(0.5, 0.0), 0.008);
    }
    void TearDown() override {
        TileSources::current().setTemplate(MapType::Standard, m_standard);
        TileSources::current().setTemplate(MapType::Satellite, m_satellite);
        m_service->stop();
        PaintTest::TearDown();
    }

    void show(const Coordinate& center, double longitudeSpan) {
        const double latitudeSpan = longitudeSpan * std::cos(center.latitude * M_PI / 180.0) *
                                    map->bounds().height() / map->bounds().width();
        map->setRegion({center, {latitudeSpan, longitudeSpan}}, false);
    }

    // The tile requests the service answered.
    int tileRequests(const std::string& prefix = "/tiles/") {
        int count = 0;
        for (const auto& entry : m_service->journal().entries())
            if (entry.path.rfind(prefix, 0) == 0)
                ++count;
        return count;
    }
    bool loaded() {
        return ui.runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(10));
    }

    Point at(const Coordinate& c) { return map->convertCoordinateToPoint(c); }

    std::unique_ptr<fleet::FleetServer> m_service;
    std::shared_ptr<TrailDelegate> delegate = std::make_shared<TrailDelegate>();
    std::shared_ptr<MapView> map;

private:
    std::optional<std::string> m_standard;
    std::optional<std::string> m_satellite;
};

} // namespace

TEST_F(MapTiles, aStreetOfTheDemoCityShowsUnderALiveTrailDrawnAlongIt) {
    map->addOverlay(
        std::make_shared<Polyline>(std::vector<Coordinate>{gridPosition(0, 0), gridPosition(1, 0)}));
    const Point middle = at(gridPosition(0.5, 0));
    const Point beyond = at(gridPosition(-0.5, 0));
    const Point inBlock{middle.x, middle.y + 30.0};

    // Until the tiles come, the plain backdrop.
    auto frame = paint();
    EXPECT_TRUE(colorAt(*frame, middle, kTrail));
    EXPECT_FALSE(near(frame->colorAt(beyond), kAvenue, 0.1));
    EXPECT_TRUE(painter.isLoadingTiles());
    ASSERT_TRUE(loaded());
    EXPECT_TRUE(ui.window()->isDisplayDirty()) << "the tiles that came in ask for a frame";
    EXPECT_GT(tileRequests(), 0);

    frame = paint();
    EXPECT_TRUE(colorAt(*frame, middle, kTrail)) << "the trail is drawn over the street";
    EXPECT_TRUE(colorAt(*frame, {middle.x, middle.y + 4.0}, kAvenue))
        << "the avenue on both sides of the trail";
    EXPECT_TRUE(colorAt(*frame, {middle.x, middle.y - 4.0}, kAvenue));
    EXPECT_TRUE(colorAt(*frame, beyond, kAvenue)) << "the avenue goes on where the trail ends";
    EXPECT_FALSE(near(frame->colorAt(inBlock), kAvenue, 0.1)) << "a block beside it";
    EXPECT_FALSE(painter.isLoadingTiles()) << "what is at hand is not asked for again";

    // The satellite map has its own tiles.
    map->setMapType(MapType::Satellite);
    paint();
    ASSERT_TRUE(loaded());
    EXPECT_GT(tileRequests("/tiles/satellite/"), 0);
    frame = paint();
    EXPECT_TRUE(colorAt(*frame, beyond, kSatelliteAvenue));

    // Another painter, as in a later run, finds the tiles on disk with the service gone.
    map->setMapType(MapType::Standard);
    m_service->stop();
    Painter later;
    later.paintWindow(*ui.window());
    ASSERT_TRUE(ui.runUntil([&] { return !later.isLoadingTiles(); }, std::chrono::seconds(10)));
    frame = later.paintWindow(*ui.window());
    EXPECT_TRUE(colorAt(*frame, beyond, kAvenue));
}

TEST_F(MapTiles, aRegionOfAnotherShapeShowsTheStreetStraightUnderItsPoints) {
    // As many degrees high as wide: shown widened to the map's proportions, not squeezed.
    map->setRegion({gridPosition(0.5, 0.0), {0.008, 0.008}}, false);
    paint();
    ASSERT_TRUE(loaded());
    const auto frame = paint();
    for (const double along : {0.1, 0.2, 0.8, 0.9}) {
        SCOPED_TRACE(along);
        const Point p = at(gridPosition(along, 0.0));
        EXPECT_TRUE(colorAt(*frame, p, kAvenue)) << "the avenue where its points are";
        // A quarter of a block beside it on either side is no longer the avenue.
        EXPECT_FALSE(near(frame->colorAt(at(gridPosition(along, 0.25))), kAvenue, 0.1));
        EXPECT_FALSE(near(frame->colorAt(at(gridPosition(along, -0.25))), kAvenue, 0.1));
    }
}

TEST_F(MapTiles, withoutASourceTheMapShowsItsBackdropAndAsksForNothing) {
    TileSources::current().setTemplate(MapType::Standard, std::nullopt);
    const auto frame = paint();
    EXPECT_FALSE(painter.isLoadingTiles());
    ui.runUntilIdle();
    EXPECT_EQ(tileRequests(), 0);
    EXPECT_FALSE(near(frame->colorAt(at(gridPosition(-0.5, 0))), kAvenue, 0.1));
}

TEST_F(MapTiles, aFailedTileLeavesTheBackdropAndIsAskedForAgainOnlyLater) {
    fleet::Fault fault;
    fault.path = "*";
    fault.status = 503;
    fault.times = 1000;
    const int64_t faultId = m_service->faults().add(fault);
    const Point beyond = at(gridPosition(-0.5, 0));

    paint();
    ASSERT_TRUE(loaded());
    const int asked = tileRequests();
    ASSERT_GT(asked, 0);
    // Painted again at once, and again: the failed tiles are not asked for.
    auto frame = paint();
    ASSERT_TRUE(loaded());
    paint();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tileRequests(), asked);
    EXPECT_FALSE(near(frame->colorAt(beyond), kAvenue, 0.1)) << "the backdrop where the tiles failed";

    // The first retry comes after a while, by itself; it fails again.
    ui.advance(MapTileLayer::kFirstRetrySeconds - 1.0);
    paint();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tileRequests(), asked);
    ui.advance(1.0);
    EXPECT_TRUE(ui.window()->isDisplayDirty()) << "the retry asks for a frame";
    paint();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tileRequests(), 2 * asked);
    // The next waits twice as long.
    ui.advance(MapTileLayer::kFirstRetrySeconds);
    paint();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tileRequests(), 2 * asked);

    m_service->faults().release(faultId);
    ui.advance(MapTileLayer::kFirstRetrySeconds);
    paint();
    ASSERT_TRUE(loaded());
    EXPECT_EQ(tileRequests(), 3 * asked);
    frame = paint();
    EXPECT_TRUE(colorAt(*frame, beyond, kAvenue));
}

TEST_F(MapTiles, slowTilesThatLeaveTheViewAreCancelledAndHoldNothingBack) {
    // The first few answers take far longer than the test may.
    fleet::Fault fault;
    fault.path = "*";
    fault.delayMs = 60000;
    fault.times = MapTileLayer::kMaximumFetches;
    m_service->faults().add(fault);

    auto frame = paint();
    ASSERT_TRUE(ui.runUntil([&] { return m_service->faults().waiting() == MapTileLayer::kMaximumFetches; }));
    // Painted again while they are slow: nothing more is asked for, the backdrop stays.
    frame = paint();
    ui.runUntilIdle();
    EXPECT_TRUE(painter.isLoadingTiles());
    EXPECT_EQ(m_service->faults().waiting(), MapTileLayer::kMaximumFetches);
    EXPECT_FALSE(near(frame->colorAt(at(gridPosition(-0.5, 0))), kAvenue, 0.1));

    // The map moves some blocks away: its new tiles come at once.
    show(gridPosition(6.5, 5.0), 0.008);
    paint();
    ASSERT_TRUE(loaded()) << "the slow tiles of the old view hold the new ones back";
    frame = paint();
    EXPECT_TRUE(colorAt(*frame, at(gridPosition(6.5, 5.0)), kAvenue));
    EXPECT_EQ(m_service->faults().waiting(), MapTileLayer::kMaximumFetches) << "the slow ones are still held";
}

namespace {

// A tile server of the test's own that answers every tile with the same bytes, or with 404.
class OneAnswerTiles {
public:
    OneAnswerTiles() {
        m_server.setDefaultHandler([this](const LocalHttpServer::Request&) {
            std::lock_guard lock(m_mutex);
            if (!m_body)
                return LocalHttpServer::Response::text("", "text/plain", 404);
            return LocalHttpServer::Response::text(*m_body, "image/png");
        });
    }
    void answer(std::optional<std::string> body) {
        std::lock_guard lock(m_mutex);
        m_body = std::move(body);
    }
    std::string templateFor(const std::string& name) const {
        static std::atomic<int> run{0};
        return m_server.baseURL() + "/" + name + "/{z}/{x}/{y}" + "?run=" + std::to_string(++run) + "-" +
               std::to_string(::getpid());
    }
    size_t requests() const { return m_server.requestCount(); }
    std::vector<LocalHttpServer::Request> requestsMade() const { return m_server.requests(); }

private:
    LocalHttpServer m_server;
    std::mutex m_mutex;
    std::optional<std::string> m_body;
};

} // namespace

// A tile is taken only as a PNG picture of the size its source serves, and no larger in bytes
// than a tile is. Anything else fails as a tile that did not come: the backdrop, asked for again
// only after the wait, and never kept on disk for a later run.
TEST_F(MapTiles, onlyAPictureOfTheSourcesTileSizeIsShownAndKept) {
    using namespace tilepictures;
    const std::string tile256 = filled(256, 256, kServed);
    const std::string tile512 = filled(512, 512, kServed);
    struct Case {
        const char* name;
        const char* path; // the file part of the source's template
        std::string body;
        bool taken;
    };
    const Case cases[] = {
        {"a tile", ".png", tile256, true},
        {"a double-size tile of a double-size source", "@2x.png", tile512, true},
        {"a double-size tile of a plain source", ".png", tile512, false},
        {"a plain tile of a double-size source", "@2x.png", tile256, false},
        {"a picture a pixel wider", ".png", filled(257, 256, kServed), false},
        {"a picture a pixel lower", ".png", filled(256, 255, kServed), false},
        {"a picture of 4096 pixels square", ".png", filled(4096, 4096, kServed), false},
        {"a header of 16000 pixels square over a few rows", ".png", black(16000, 16000, 4), false},
        {"a tile followed by two megabytes", ".png", tile256 + std::string(2 << 20, '\0'), false},
        {"a tile cut short", ".png", tile256.substr(0, tile256.size() / 2), false},
        {"a tile with its first byte changed", ".png", "\x88" + tile256.substr(1), false},
        {"no picture at all", ".png", "<html>tiles</html>", false},
        {"nothing", ".png", "", false},
    };
    const Point centre = at(gridPosition(0.5, 0.0));
    OneAnswerTiles server;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file part ends the path; the query is only the run's.
        std::string urlTemplate = server.templateFor("t");
        urlTemplate.insert(urlTemplate.find('?'), c.path);
        ASSERT_TRUE(TileSources::current().setTemplate(MapType::Standard, urlTemplate));
        server.answer(c.body);
        const size_t before = server.requests();
        Painter painter;
        painter.paintWindow(*ui.window());
        ASSERT_TRUE(ui.runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(10)));
        const size_t asked = server.requests() - before;
        ASSERT_GT(asked, 0u);
        auto frame = painter.paintWindow(*ui.window());
        ASSERT_TRUE(ui.runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(10)));
        EXPECT_EQ(near(frame->colorAt(centre), kServed, 0.1), c.taken);
        EXPECT_EQ(server.requests() - before, asked) << "asked for again at once";

        // A failure waits for its retry; a tile taken is at hand.
        ui.advance(MapTileLayer::kFirstRetrySeconds);
        painter.paintWindow(*ui.window());
        ASSERT_TRUE(ui.runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(10)));
        EXPECT_EQ(server.requests() - before, c.taken ? asked : 2 * asked);

        // A later run, with the server answering nothing: only what was taken is on disk.
        server.answer(std::nullopt);
        Painter later;
        later.paintWindow(*ui.window());
        ASSERT_TRUE(ui.runUntil([&] { return !later.isLoadingTiles(); }, std::chrono::seconds(10)));
        frame = later.paintWindow(*ui.window());
        EXPECT_EQ(near(frame->colorAt(centre), kServed, 0.1), c.taken);
        EXPECT_EQ(server.requests() - before, c.taken ? asked : 3 * asked);
    }
}

// A tile file on disk that is no tile of its source (planted, or kept by an older version) is
// refused as a served one is, forgotten, and asked of the server again.
TEST_F(MapTiles, aKeptFileThatIsNoTileOfItsSourceIsForgottenAndAskedForAgain) {
    OneAnswerTiles server;
    std::string urlTemplate = server.templateFor("kept");
    urlTemplate.insert(urlTemplate.find('?'), ".png");
    ASSERT_TRUE(TileSources::current().setTemplate(MapType::Standard, urlTemplate));
    server.answer(tilepictures::filled(256, 256, kServed));
    paint();
    ASSERT_TRUE(loaded());
    const size_t asked = server.requests();
    ASSERT_GT(asked, 0u);

    // Each kept tile becomes a picture of 16 times the pixels.
    TileDiskCache disk;
    std::vector<TileKey> keys;
    for (const auto& request : server.requestsMade()) {
        TileKey key;
        ASSERT_EQ(std::sscanf(request.path.c_str(), "/kept/%d/%d/%d.png", &key.z, &key.x, &key.y), 3);
        ASSERT_TRUE(disk.read(urlTemplate, key)) << request.path;
        disk.store(urlTemplate, key, tilepictures::filled(1024, 1024, kServed));
        keys.push_back(key);
    }

    server.answer(std::nullopt);
    Painter later;
    later.paintWindow(*ui.window());
    ASSERT_TRUE(ui.runUntil([&] { return !later.isLoadingTiles(); }, std::chrono::seconds(10)));
    const auto frame = later.paintWindow(*ui.window());
    EXPECT_FALSE(near(frame->colorAt(at(gridPosition(0.5, 0.0))), kServed, 0.1));
    EXPECT_EQ(server.requests(), 2 * asked);
    for (const auto& key : keys)
        EXPECT_FALSE(disk.read(urlTemplate, key)) << key.z << "/" << key.x << "/" << key.y;
}

namespace {

// Paints the map with a tile layer of its own, as the painter does, at scale 2.
void paintWith(MapTileLayer& layer, const MapView& map) {
    const Rect b = map.bounds();
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(b.width() * 2.0), int(b.height() * 2.0));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2.0, 2.0);
    layer.beginFrame();
    layer.paint(cr, map, 2.0);
    layer.endFrame();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

// The decoded tiles held are bounded in bytes: the least recently drawn go first, and a view
// left and shown again asks for its tiles again only when they had to go.
TEST_F(MapTiles, theTilesHeldInMemoryAreBoundedInBytesLeastRecentlyDrawnFirst) {
    const size_t tileBytes = 256 * 256 * 4;
    // Whole tiles of zoom 10 apart: no tile of one view is a tile of another, and each view has
    // as many tiles as the others.
    const Coordinate first = gridPosition(0.5, 0.0);
    const double apart = 360.0 / 1024.0;
    const Coordinate views[] = {
        first, {first.latitude, first.longitude + apart}, {first.latitude, first.longitude + 2.0 * apart}};
    // A disk cache that keeps nothing, so that every tile not held is asked of the server.
    auto noDisk = std::make_shared<TileDiskCache>("map-tiles-none", 0);
    auto showWith = [&](MapTileLayer& layer, const Coordinate& centre) {
        show(centre, 0.008);
        ui.window()->layoutIfNeeded();
        const int before = tileRequests();
        paintWith(layer, *map);
        EXPECT_TRUE(ui.runUntil([&] { return !layer.isLoading(); }, std::chrono::seconds(10)));
        paintWith(layer, *map);
        return tileRequests() - before;
    };

    // How many tiles each view has.
    int tiles[3];
    {
        MapTileLayer counting(noDisk);
        for (int i = 0; i < 3; ++i)
            tiles[i] = showWith(counting, views[i]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(showWith(counting, views[i]), 0) << "the default bound holds three views";
    }
    const int n = tiles[0];
    ASSERT_GT(n, 0);
    ASSERT_EQ(tiles[1], n);
    ASSERT_EQ(tiles[2], n);

    struct Case {
        const char* name;
        size_t budget;
        // The views shown after the three, and the tiles each asks for again.
        std::vector<std::pair<int, int>> again;
    };
    const Case cases[] = {
        {"room for two views", 2 * n * tileBytes, {{1, 0}, {0, n}, {1, 0}, {2, n}}},
        {"room for one view", n * tileBytes, {{2, 0}, {1, n}, {2, n}}},
        {"room for less than a view, which still shows whole", tileBytes, {{2, 0}, {0, n}, {0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapTileLayer layer(noDisk, c.budget);
        for (int i = 0; i < 3; ++i)
            showWith(layer, views[i]);
        for (const auto& [view, asked] : c.again) {
            SCOPED_TRACE(view);
            EXPECT_EQ(showWith(layer, views[view]), asked);
        }
    }
}
