// Painting a Map tab at phone size and scale 2 over the demo city's raster tiles, which the
// painter holds already (the fleet service in this process drew them once): a day's track of
// 10,000 points and its stops on top. Still, and while the map pans, when every frame places
// the tiles and strokes the track anew.
#include "fleet-service/FleetServer.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Painter.h"
#include "platform/display/TextEngine.h"
#include "platform/display/TileSources.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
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

namespace {

const Color kBarColor = Color::colorWithRed(0.67, 0.76, 0.80, 1.0);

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

class TrackDelegate : public MapViewDelegate {
public:
    std::shared_ptr<AnnotationView> mapViewViewForAnnotation(const std::shared_ptr<MapView>&,
                                                             const std::shared_ptr<Annotation>& annotation) override {
        auto view = std::make_shared<AnnotationView>(annotation, "Stop");
        view->setImage(Image::imageNamed("pcar"));
        return view;
    }
    std::shared_ptr<OverlayRenderer> mapViewRendererForOverlay(const std::shared_ptr<MapView>&,
                                                               const std::shared_ptr<Overlay>& overlay) override {
        auto renderer = std::make_shared<PolylineRenderer>(std::dynamic_pointer_cast<Polyline>(overlay));
        renderer->setStrokeColor(Color::colorWithRed(0.9, 0.2, 0.1, 1.0));
        renderer->setLineWidth(3.0);
        return renderer;
    }
};

// A Map tab of a day's track wandering through the demo city, and the stops along it.
struct MapTab {
    std::shared_ptr<Window> window;
    std::shared_ptr<MapView> map;
    std::shared_ptr<TrackDelegate> delegate = std::make_shared<TrackDelegate>();
    std::vector<Coordinate> track;
    std::vector<std::shared_ptr<Annotation>> stops;

    MapTab() {
        tileService();
        window = std::make_shared<Window>(Rect(0, 0, 320, 568));
        window->setBackgroundColor(Color::whiteColor());
        auto bar = std::make_shared<NavigationBar>(Rect(0, 20, 320, NavigationBar::kHeight));
        bar->setBarTintColor(kBarColor);
        window->addSubview(bar);
        window->makeKeyAndVisible();
        map = std::make_shared<MapView>(Rect(0, 64, 320, 568 - 64 - TabBar::kHeight));
        map->setDelegate(delegate);
        window->addSubview(map);
        auto tabs = std::make_shared<TabBar>(Rect(0, 568 - TabBar::kHeight, 320, TabBar::kHeight));
        tabs->setBarTintColor(kBarColor);
        window->addSubview(tabs);
        std::mt19937 random(7);
        std::normal_distribution<double> step(0.0, 0.0004);
        Coordinate at{45.80, 15.97};
        for (int i = 0; i < 10000; ++i) {
            at.latitude += step(random);
            at.longitude += step(random);
            track.push_back(at);
        }
        map->addOverlay(Polyline::polylineWithCoordinates(track));
        for (int i = 0; i < 200; ++i)
            stops.push_back(std::make_shared<PointAnnotation>(track[size_t(i) * 50], "Stop " + std::to_string(i)));
        map->addAnnotations(stops);
        map->showAnnotations(stops, false);
        window->layoutIfNeeded();
    }

    // Paints until every tile the map shows has come; false when they did not.
    bool warm(Painter& painter, Bitmap& bitmap) {
        for (int round = 0; round < 20; ++round) {
            painter.paintWindow(*window, bitmap);
            if (!painter.isLoadingTiles())
                return true;
            RunLoop::main().runUntil([&] { return !painter.isLoadingTiles(); }, std::chrono::seconds(20));
        }
        return false;
    }
};

void BM_PaintMapTabOverTiles(benchmark::State& state) {
    MapTab tab;
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    if (!tab.warm(painter, bitmap)) {
        state.SkipWithError("the tiles did not come");
        return;
    }
    for (auto _ : state)
        painter.paintWindow(*tab.window, bitmap);
    state.counters["points"] = double(tab.track.size());
}
BENCHMARK(BM_PaintMapTabOverTiles)->Unit(benchmark::kMillisecond);

// Panning by a hundredth of the span each frame, to and fro over tiles at hand.
void BM_PaintMapTabOverTilesPanning(benchmark::State& state) {
    MapTab tab;
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    CoordinateRegion region = tab.map->region();
    CoordinateRegion moved = region;
    moved.center.longitude += region.span.longitudeDelta / 100.0;
    tab.map->setRegion(moved, false);
    tab.window->layoutIfNeeded();
    if (!tab.warm(painter, bitmap)) {
        state.SkipWithError("the tiles did not come");
        return;
    }
    long frame = 0;
    for (auto _ : state) {
        tab.map->setRegion(frame++ % 2 ? moved : region, false);
        tab.window->layoutIfNeeded();
        painter.paintWindow(*tab.window, bitmap);
    }
}
BENCHMARK(BM_PaintMapTabOverTilesPanning)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
