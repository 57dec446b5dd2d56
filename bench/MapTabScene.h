// A phone's window for the paint benchmarks, and its Map tab: a day's track of 10,000 points
// wandering through a city and 200 stops along it, fitted to the stops; or the same day's route
// sampled more often (a fix every few seconds, each a metre or two off the route). The platform must be
// prepared (main run loop, device profile, text measurement) before one is built.
#pragma once

#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace bench {

using namespace platform;

inline const Color kBarColor = Color::colorWithRed(0.67, 0.76, 0.80, 1.0);

inline std::shared_ptr<Window> phoneWindow() {
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 568));
    window->setBackgroundColor(Color::whiteColor());
    auto bar = std::make_shared<NavigationBar>(Rect(0, 20, 320, NavigationBar::kHeight));
    bar->setBarTintColor(kBarColor);
    window->addSubview(bar);
    window->makeKeyAndVisible();
    return window;
}

class TrackDelegate : public MapViewDelegate {
public:
    std::shared_ptr<AnnotationView>
    mapViewViewForAnnotation(const std::shared_ptr<MapView>&,
                             const std::shared_ptr<Annotation>& annotation) override {
        auto view = std::make_shared<AnnotationView>(annotation, "Stop");
        view->setImage(Image::imageNamed("pcar"));
        return view;
    }
    std::shared_ptr<OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<MapView>&,
                              const std::shared_ptr<Overlay>& overlay) override {
        auto renderer = std::make_shared<PolylineRenderer>(std::dynamic_pointer_cast<Polyline>(overlay));
        renderer->setStrokeColor(Color::colorWithRed(0.9, 0.2, 0.1, 1.0));
        renderer->setLineWidth(3.0);
        return renderer;
    }
};

// A Map tab of a day's track wandering through a city, and the stops along it.
struct MapTab {
    std::shared_ptr<Window> window;
    std::shared_ptr<MapView> map;
    std::shared_ptr<TrackDelegate> delegate = std::make_shared<TrackDelegate>();
    std::vector<Coordinate> track;
    std::vector<std::shared_ptr<Annotation>> stops;

    explicit MapTab(int points = 10000) {
        window = phoneWindow();
        map = std::make_shared<MapView>(Rect(0, 64, 320, 568 - 64 - TabBar::kHeight));
        map->setDelegate(delegate);
        window->addSubview(map);
        auto tabs = std::make_shared<TabBar>(Rect(0, 568 - TabBar::kHeight, 320, TabBar::kHeight));
        tabs->setBarTintColor(kBarColor);
        window->addSubview(tabs);

        std::mt19937 random(7);
        std::normal_distribution<double> step(0.0, 0.0004);
        std::vector<Coordinate> route;
        Coordinate at{45.80, 15.97};
        for (int i = 0; i < 10000; ++i) {
            at.latitude += step(random);
            at.longitude += step(random);
            route.push_back(at);
        }
        // Between two fixes of the route, the fixes a device reporting more often adds.
        const int between = std::max(1, points / 10000);
        std::normal_distribution<double> noise(0.0, 0.00002);
        for (size_t i = 0; i < route.size(); ++i) {
            track.push_back(route[i]);
            for (int k = 1; k < between && i + 1 < route.size(); ++k) {
                const double f = double(k) / between;
                track.push_back(
                    {route[i].latitude + (route[i + 1].latitude - route[i].latitude) * f + noise(random),
                     route[i].longitude + (route[i + 1].longitude - route[i].longitude) * f + noise(random)});
            }
        }
        map->addOverlay(Polyline::polylineWithCoordinates(track));
        for (int i = 0; i < 200; ++i)
            stops.push_back(
                std::make_shared<PointAnnotation>(route[size_t(i) * 50], "Stop " + std::to_string(i)));
        map->addAnnotations(stops);
        map->showAnnotations(stops, false);
        window->layoutIfNeeded();
    }
};

} // namespace bench
