// Painting whole frames at phone size and scale 2: a Map tab with a long track and many markers,
// and the vehicle list. The bitmap and the painter are kept between frames, as a window's are.
#include "bench/MapTabScene.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Painter.h"
#include "platform/display/TextEngine.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace platform;
using namespace bench;

namespace {

// Every benchmark calls this first; the static flag lets only the first call bind the main run
// loop to this thread, apply the phone device profile and install text measurement, so later
// benchmarks in the same process reuse that setup.
void prepare() {
    static bool done = false;
    if (done)
        return;
    done = true;
    RunLoop::main().bindToCurrentThread();
    Device::current().applyProfile("phone");
    installTextMeasurement();
}

// Builds the map scene with `points` track points once, then times only paintWindow; the painter
// and the scale-2 bitmap sized to the window's bounds outlive every iteration, so each frame
// repaints into the same buffer. The counters read the scene's own track and stop lists after the
// loop.
void paintStill(benchmark::State& state, int points) {
    prepare();
    MapTab tab(points);
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    for (auto _ : state)
        painter.paintWindow(*tab.window, bitmap);
    state.counters["points"] = double(tab.track.size());
    state.counters["markers"] = double(tab.stops.size());
}

// The same while the map pans, as in a region change: each frame the track stands elsewhere, by
// no whole number of pixels.
void paintPanning(benchmark::State& state, int points) {
    prepare();
    MapTab tab(points);
    Painter painter;
    Bitmap bitmap(tab.window->bounds().size, 2.0);
    CoordinateRegion region = tab.map->region();
    long frame = 0;
    for (auto _ : state) {
        // The sign flips each frame, so the center swings between its start and one hundredth of
        // the span beside it instead of drifting: with a longitudeDelta of 0.5, frames alternate
        // +0.005 and -0.005.
        region.center.longitude += (frame++ % 2 ? -1.0 : 1.0) * region.span.longitudeDelta / 100.0;
        tab.map->setRegion(region, false);
        // Layout runs after the region change and before painting, inside the timed loop, so its
        // cost counts in each frame.
        tab.window->layoutIfNeeded();
        painter.paintWindow(*tab.window, bitmap);
    }
    state.counters["points"] = double(tab.track.size());
}

void BM_PaintMapTab(benchmark::State& state) {
    paintStill(state, 10000);
}
BENCHMARK(BM_PaintMapTab)->Unit(benchmark::kMillisecond);

void BM_PaintMapTabPanning(benchmark::State& state) {
    paintPanning(state, 10000);
}
BENCHMARK(BM_PaintMapTabPanning)->Unit(benchmark::kMillisecond);

// A day's route with a fix every few seconds: 100,000 points.
void BM_PaintMapTabLongTrack(benchmark::State& state) {
    paintStill(state, 100000);
}
BENCHMARK(BM_PaintMapTabLongTrack)->Unit(benchmark::kMillisecond);

void BM_PaintMapTabLongTrackPanning(benchmark::State& state) {
    paintPanning(state, 100000);
}
BENCHMARK(BM_PaintMapTabLongTrackPanning)->Unit(benchmark::kMillisecond);

// Serves the table as both data source and delegate: 45 rows whatever the section, each 68 points
// high, every cell taken from the reuse queue under the identifier registered in
// BM_PaintVehicleList.
class ListSource : public TableViewDataSource, public TableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return 45; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table,
                                                                  const IndexPath& indexPath) override {
        auto cell = table->dequeueReusableCellWithIdentifier("VehicleCell");
        // Row parity picks the image: even rows get "truck", odd rows "van". Row 0 shows "Vehicle
        // 1" with a detail built from 1000, row 44 shows "Vehicle 45" with 1044.
        cell->imageView()->setImage(Image::imageNamed(indexPath.row % 2 ? "van" : "truck"));
        cell->textLabel()->setText("Vehicle " + std::to_string(indexPath.row + 1));
        cell->detailTextLabel()->setText("ZG-" + std::to_string(1000 + indexPath.row) + "-AB");
        return cell;
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>&,
                                                           const IndexPath&) override {
        return 68.0;
    }
};

void BM_PaintVehicleList(benchmark::State& state) {
    prepare();
    auto window = phoneWindow();
    // The table sits 64 points down and is 504 high; its 45 rows of 68 points make 3060 points of
    // content, more than the frame shows, so the offsets below bring new rows into view.
    auto table = std::make_shared<TableView>(Rect(0, 64, 320, 504));
    auto source = std::make_shared<ListSource>();
    table->registerCellClass<TableViewCell>("VehicleCell", TableViewCellStyle::Subtitle);
    table->setDataSource(source);
    table->setDelegate(source);
    table->setTableFooterView(std::make_shared<View>(Rect(0, 0, 0, 0)));
    window->addSubview(table);
    // Rows are loaded and laid out once before timing, so the first timed frame does not pay for
    // building the list.
    table->reloadData();
    window->layoutIfNeeded();

    Painter painter;
    Bitmap bitmap(window->bounds().size, 2.0);
    long frame = 0;
    for (auto _ : state) {
        // Each frame a whole repaint, the list moved as by a slow scroll.
        table->setContentOffset({0.0, double(frame++ % 40) * 30.0});
        window->layoutIfNeeded();
        painter.paintWindow(*window, bitmap);
    }
    // Matches the constant row count ListSource returns.
    state.counters["rows"] = 45;
}
BENCHMARK(BM_PaintVehicleList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
