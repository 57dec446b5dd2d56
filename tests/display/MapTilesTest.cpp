// The map's raster tiles against the fleet service's tiles of the demo city, over real HTTP.
#include "fleet-service/DemoFleet.h"
#include "fleet-service/FleetServer.h"
#include "platform/display/MapTileLayer.h"
#include "platform/display/TileSources.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "tests/display/PaintFixture.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

using namespace platform;

namespace {

// The demo tiles' colours of a street map and of a satellite picture.
const Color kAvenue = Color::colorWithRed(0.99, 0.88, 0.60, 1.0);
const Color kSatelliteAvenue = Color::colorWithRed(0.48, 0.47, 0.44, 1.0);
const Color kTrail = Color::colorWithRed(0.90, 0.10, 0.29, 1.0);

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
