// Painting a Map tab at phone size and scale 2 over the demo city's raster tiles, which the
// painter holds already (the fleet service in this process drew them once): a day's track of
// 10,000 points (or the same day with a fix every few seconds, 100,000) and its stops on top.
// Still, while the map pans and while the wheel zooms it, when every frame places the tiles and
// draws the track anew. And keeping a tile on disk when the cache is full: room is made from what
// the folder holds.
#include "bench/MapTabScene.h"
#include "fleet-service/FleetServer.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Painter.h"
#include "platform/display/TextEngine.h"
#include "platform/display/TileDiskCache.h"
#include "platform/display/TileSources.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace bench;

namespace {

// The tiles come from a service of this process; the disk cache goes to a data root of its own.
fleet::FleetServer& tileService() {
    static std::unique_ptr<fleet::FleetServer> service = [] {
        std::string root = (std::filesystem::temp_directory_path() / "velmoro-bench-XXXXXX").string();
        if (!mkdtemp(root.data()))
            std::abort();
        setenv("VELMORO_DATA_ROOT", root.c_str(), 1);
        RunLoop::main().bindToCurrentThread();
        Device::current().applyProfile("phone");
        installTextMeasurement();
        fleet::FleetSettings settings;
        settings.port = 0;
        settings.logRequests = false;
        auto s = std::make_unique<fleet::FleetServer>(settings);
        std::string error;
        if (!s->start(error)) {
            std::fprintf(stderr, "the fleet service did not start: %s\n", error.c_str());
            std::abort();
        }
        TileSources::current().setTemplate(MapType::Standard, s->baseURL() + "/tiles/{z}/{x}/{y}.png");
        return s;
    }();
    return *service;
}

// Paints until every tile the map shows has come; false when they did not.
bool warm(MapTab& tab, Painter& painter, Bitmap& bitmap) {
    for (int round = 0; round < 20; ++round) {
        painter.paintWindow(*tab.window, bitmap);
        if (!painter.isLoadingTiles())
            return true;
        RunLoop::main().runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(20));
    }
    return false;
}
void paintStill(benchmark::State& state, int points) {
    tileService();
    MapTab tab(points);
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    if (!warm(tab, painter, bitmap)) {
        state.SkipWithError("the tiles did not come");
        return;
    }
    for (auto _ : state)
        painter.paintWindow(*tab.window, bitmap);
    state.counters["points"] = double(tab.track.size());
}

// Panning by a hundredth of the span each frame, to and fro over tiles at hand.
void paintPanning(benchmark::State& state, int points) {
    tileService();
    MapTab tab(points);
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    CoordinateRegion region = tab.map->region();
    CoordinateRegion moved = region;
    moved.center.longitude += region.span.longitudeDelta / 100.0;
    // The tiles of both places at hand before the clock runs.
    for (const CoordinateRegion& at : {region, moved}) {
        tab.map->setRegion(at, false);
        tab.window->layoutIfNeeded();
        if (!warm(tab, painter, bitmap)) {
            state.SkipWithError("the tiles did not come");
            return;
        }
    }
    long frame = 0;
    for (auto _ : state) {
        tab.map->setRegion(frame++ % 2 ? moved : region, false);
        tab.window->layoutIfNeeded();
        painter.paintWindow(*tab.window, bitmap);
    }
    state.counters["points"] = double(tab.track.size());
}

// Zooming by the wheel, a notch a frame, a few notches in about a place off the centre and back
// out, over tiles at hand: each frame the track is drawn at a new scale.
void paintZooming(benchmark::State& state, int points) {
    tileService();
    MapTab tab(points);
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    constexpr int kNotches = 4;
    const Point anchor{tab.map->bounds().midX() + 40.0, tab.map->bounds().midY() - 60.0};
    const double notch = PointerInput::kWheelZoom;
    auto step = [&](long frame) {
        const bool in = frame % (2 * kNotches) < kNotches;
        tab.map->zoomBy(in ? notch : 1.0 / notch, anchor);
        tab.window->layoutIfNeeded();
    };
    // The tiles of every scale the frames show, at hand before the clock runs.
    for (long frame = 0; frame < 2 * kNotches; ++frame) {
        step(frame);
        if (!warm(tab, painter, bitmap)) {
            state.SkipWithError("the tiles did not come");
            return;
        }
    }
    long frame = 0;
    for (auto _ : state) {
        step(frame++);
        painter.paintWindow(*tab.window, bitmap);
    }
    state.counters["points"] = double(tab.track.size());
}

void BM_PaintMapTabOverTiles(benchmark::State& state) {
    paintStill(state, 10000);
}
BENCHMARK(BM_PaintMapTabOverTiles)->Unit(benchmark::kMillisecond);

void BM_PaintMapTabOverTilesPanning(benchmark::State& state) {
    paintPanning(state, 10000);
}
BENCHMARK(BM_PaintMapTabOverTilesPanning)->Unit(benchmark::kMillisecond);

void BM_PaintMapTabOverTilesZooming(benchmark::State& state) {
    paintZooming(state, 10000);
}
BENCHMARK(BM_PaintMapTabOverTilesZooming)->Unit(benchmark::kMillisecond);

// A day's route with a fix every few seconds: 100,000 points.
void BM_PaintMapTabOverTilesLongTrack(benchmark::State& state) {
    paintStill(state, 100000);
}
BENCHMARK(BM_PaintMapTabOverTilesLongTrack)->Unit(benchmark::kMillisecond);

void BM_PaintMapTabOverTilesLongTrackPanning(benchmark::State& state) {
    paintPanning(state, 100000);
}
BENCHMARK(BM_PaintMapTabOverTilesLongTrackPanning)->Unit(benchmark::kMillisecond);

void BM_PaintMapTabOverTilesLongTrackZooming(benchmark::State& state) {
    paintZooming(state, 100000);
}
BENCHMARK(BM_PaintMapTabOverTilesLongTrackZooming)->Unit(benchmark::kMillisecond);

// Storing a tile of 20 KB into a full disk cache of the given number of tiles, each store
// removing the oldest.
void BM_StoreTileIntoFullDiskCache(benchmark::State& state) {
    tileService();
    const size_t tiles = size_t(state.range(0));
    const std::string bytes(20000, 't');
    static int run = 0;
    TileDiskCache cache("bench-tiles-" + std::to_string(++run), tiles * bytes.size());
    const std::string source = "http://tiles.example/{z}/{x}/{y}.png";
    int x = 0;
    for (; size_t(x) < tiles; ++x)
        cache.store(source, {18, x, 0}, bytes);
    for (auto _ : state)
        cache.store(source, {18, x++, 0}, bytes);
    state.counters["kept"] = double(cache.size() / bytes.size());
}
BENCHMARK(BM_StoreTileIntoFullDiskCache)->Arg(500)->Arg(3200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
