// What a hostile tile server can make the app hold: pictures of any size, pictures that unpack to
// gigabytes, answers of many megabytes. This test has a process of its own, so the peak of
// memory it reads is what the map took from such a server and nothing of other tests.
#include "fleet-service/DemoFleet.h"
#include "fleet-service/FleetServer.h"
#include "platform/display/MapTileLayer.h"
#include "platform/display/TileSources.h"
#include "platform/ui/MapView.h"
#include "tests/display/PaintFixture.h"
#include "tests/display/TilePictures.h"
#include "tests/support/LocalHttpServer.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace platform;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

const Color kSatelliteAvenue = Color::colorWithRed(0.48, 0.47, 0.44, 1.0);

// The most memory this process has held at once (VmHWM), in bytes.
size_t peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return size_t(std::stoull(line.substr(6))) * 1024;
    return 0;
}

Coordinate gridPosition(double column, double row) {
    Coordinate c;
    fleet::DemoFleet::gridPosition(column, row, c.latitude, c.longitude);
    return c;
}

class MapTileMemory : public PaintTest {};

} // namespace

TEST_F(MapTileMemory, aServerOfTileBombsLeavesTheAppSmallAndGoodTilesStillShow) {
    if (!kSanitized) {
        // Should the pictures be decoded after all, this test fails instead of taking the machine's
        // memory: it may not use more than a few gigabytes of addresses.
        const rlim_t limit = rlim_t(3) << 30;
        rlimit current{};
        ::getrlimit(RLIMIT_AS, &current);
        if (current.rlim_cur == RLIM_INFINITY || current.rlim_cur > limit) {
            const rlimit lower{limit, current.rlim_max};
            ::setrlimit(RLIMIT_AS, &lower);
        }
    }

    using namespace tilepictures;
    // A picture of 16000 pixels square (a gigabyte decoded) in a few tens of kilobytes; one of
    // 4096 pixels square; a tile of the size trailed by megabytes of nothing; a picture four times
    // the size of a plain tile; pictures as wide as a tile or narrower but a million pixels tall
    // (a gigabyte and half of one decoded), so that the height decides as well as the width.
    const std::string bombs[] = {
        black(16000, 16000), black(4096, 4096),   black(256, 256) + std::string(size_t(3) << 19, '\0'),
        black(1024, 1024),   black(256, 1000000), black(128, 1000000)};
    LocalHttpServer hostile;
    hostile.setDefaultHandler([&bombs](const LocalHttpServer::Request& request) {
        // "/{z}/{x}/{y}.png": each tile its kind of bomb.
        int z = 0, x = 0, y = 0;
        std::sscanf(request.path.c_str(), "/%d/%d/%d.png", &z, &x, &y);
        return LocalHttpServer::Response::text(bombs[size_t(x + y) % std::size(bombs)], "image/png");
    });
    fleet::FleetSettings settings;
    settings.port = 0;
    settings.logRequests = false;
    fleet::FleetServer service(settings);
    std::string error;
    ASSERT_TRUE(service.start(error)) << error;
    const std::string query = "?run=" + std::to_string(::getpid());
    ASSERT_TRUE(TileSources::current().setTemplate(MapType::Standard,
                                                   hostile.baseURL() + "/{z}/{x}/{y}.png" + query));
    ASSERT_TRUE(TileSources::current().setTemplate(
        MapType::Satellite, service.baseURL() + "/tiles/satellite/{z}/{x}/{y}.png" + query));

    auto map = std::make_shared<MapView>(Rect(0, 0, 320, 568));
    showView(map);
    auto show = [&](const Coordinate& centre, double longitudeSpan) {
        const double latitudeSpan = longitudeSpan * std::cos(centre.latitude * M_PI / 180.0) *
                                    map->bounds().height() / map->bounds().width();
        map->setRegion({centre, {latitudeSpan, longitudeSpan}}, false);
        paint();
        EXPECT_TRUE(ui.runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(60)));
        return paint();
    };

    // Around the city at two zooms, every tile a bomb.
    for (const double span : {0.008, 0.03})
        for (int step = 0; step < 4; ++step)
            show(gridPosition(10.0 * step, 5.0 * step), span);
    EXPECT_GE(hostile.requestCount(), 60u);

    // The satellite map comes from an honest server.
    map->setMapType(MapType::Satellite);
    const auto frame = show(gridPosition(0.5, 0.0), 0.008);
    EXPECT_TRUE(colorAt(*frame, map->convertCoordinateToPoint(gridPosition(-0.5, 0.0)), kSatelliteAvenue));

    const size_t peak = peakMemory();
    std::printf("peak memory: %.1f MB after %zu hostile tiles\n", peak / 1e6, hostile.requestCount());
    RecordProperty("peakMemoryMB", std::to_string(peak / 1000000));
    TileSources::current().setTemplate(MapType::Standard, std::nullopt);
    TileSources::current().setTemplate(MapType::Satellite, std::nullopt);
    service.stop();
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer's own memory is no measure of the app's";
    EXPECT_LT(peak, size_t(200) * 1000 * 1000);
}
