/*
 * Exercises MapView through a recording Delegate, the fixture's clock and the kitdriver helpers.
 * Stop records are wrapped with annotationFor and unwrapped with annotationRecord, so the map can
 * be given, searched and cleared by the record itself. The Delegate hands out reusable views for
 * Stop records and a renderer for one polyline, and logs each callback so tests can check the
 * order of the calls. Later tests set regions directly or through showAnnotations, then check the
 * projection, the animated presentation region and selection by code and by taps. Each test gets a
 * fresh 320 x 400 map and an unattached delegate.
 */
#include "KitFixture.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"

#include <gmock/gmock.h>

using namespace platform;
using ::testing::ElementsAre;

namespace {

// A record of the kind the service sends: not an annotation itself, but it answers like one.
struct Stop {
    Coordinate position;
    std::string name;
    std::string kind;

    // These three accessors are what the annotation wrapper reads; title and subtitle become the
    // callout text, e.g. "08:15 | Main Street 1" for a stop named 08:15 of kind Main Street 1.
    Coordinate coordinate() const { return position; }
    std::string title() const { return name; }
    std::string subtitle() const { return kind; }
};

// One shared reuse identifier: a view queued after its annotation is removed is handed back by
// dequeue under this name.
constexpr const char* kStopView = "StopView";

// Makes views for stops (reused by identifier) and renderers for its line, recording each call.
class Delegate : public MapViewDelegate {
public:
    // Every delegate callback appends one entry here, so tests can assert both which calls
    // happened and in what order.
    std::vector<std::string> calls;
    // The only overlay this delegate draws; any other overlay gets a null renderer.
    std::shared_ptr<Polyline> line;
    std::shared_ptr<PolylineRenderer> renderer;

    // Logs the request before deciding, so declined annotations are logged too; returning nullptr
    // for a non-Stop annotation leaves the map to use its own PinAnnotationView.
    std::shared_ptr<AnnotationView>
    mapViewViewForAnnotation(const std::shared_ptr<MapView>& map,
                             const std::shared_ptr<Annotation>& annotation) override {
        calls.push_back("view " + annotation->title().value_or("?"));
        // Null for annotations not built from a Stop, such as a PointAnnotation.
        auto stop = annotationRecord<Stop>(annotation);
        if (!stop)
            return nullptr;
        // A dequeued view comes back with no annotation, so it must be pointed at this one before
        // it is returned.
        auto view = map->dequeueReusableAnnotationViewWithIdentifier(kStopView);
        if (view)
            view->setAnnotation(annotation);
        else
            view = std::make_shared<AnnotationView>(annotation, kStopView);
        view->setCanShowCallout(true);
        // Parking markers draw above ordinary stops at the same spot; the selection test relies on
        // this so a tap on a shared position picks the parking marker.
        if (stop->kind == "parking")
            view->layer().setZPosition(1000.0);
        return view;
    }

    void mapViewDidAddAnnotationViews(const std::shared_ptr<MapView>&,
                                      const std::vector<std::shared_ptr<AnnotationView>>& views) override {
        // Joins titles with commas in the order the views are given, e.g. "added A,B" for one
        // addAnnotations call with A then B.
        std::string names;
        for (const auto& view : views)
            names += (names.empty() ? "" : ",") + view->annotation()->title().value_or("?");
        calls.push_back("added " + names);
    }

    std::shared_ptr<OverlayRenderer>
    mapViewRendererForOverlay(const std::shared_ptr<MapView>&,
                              const std::shared_ptr<Overlay>& overlay) override {
        // Logged even when declined, which is why the no-delegate test sees "renderer" exactly
        // once.
        calls.push_back("renderer");
        return overlay == line ? renderer : nullptr;
    }
};

class MapViewTest : public KitTest {
protected:
    // The delegate is not attached here: tests that need callbacks call setDelegate themselves,
    // and some add content first on purpose.
    void SetUp() override {
        KitTest::SetUp();
        map = std::make_shared<MapView>(Rect(0.0, 0.0, 320.0, 400.0));
        delegate = std::make_shared<Delegate>();
    }

    std::shared_ptr<MapView> map;
    std::shared_ptr<Delegate> delegate;
};

// The kind defaults to "stop"; only "parking" changes how the delegate draws a marker.
std::shared_ptr<Stop> stop(const std::string& name, double latitude, double longitude,
                           std::string kind = "stop") {
    return std::make_shared<Stop>(Stop{{latitude, longitude}, name, std::move(kind)});
}

} // namespace

// Adding annotations asks for each view in order, then reports all the added views in one call.
TEST_F(MapViewTest, asksTheDelegateForViewsAsAnnotationsAreAdded) {
    map->setDelegate(delegate);
    auto a = stop("A", 45.0, 16.0);
    auto b = stop("B", 45.1, 16.1, "parking");
    map->addAnnotations({annotationFor(a), annotationFor(b)});
    EXPECT_THAT(delegate->calls, ElementsAre("view A", "view B", "added A,B"));
    EXPECT_THAT(kitdriver::annotationTitles(map), ElementsAre("A", "B"));

    // The view of a record shows on the map, in the delegate's looks.
    auto view = map->viewForAnnotation(b);
    ASSERT_TRUE(view);
    // The reuse identifier and the raised z position come from the delegate, not the map's
    // defaults.
    EXPECT_EQ(view->reuseIdentifier(), kStopView);
    EXPECT_EQ(view->layer().zPosition(), 1000.0);
    // Unwrapping the view's annotation yields the same shared pointer b, not a copy.
    EXPECT_EQ(annotationRecord<Stop>(view->annotation()), b);

    // One annotation per record; any other annotation gets the map's default marker.
    delegate->calls.clear();
    // a is already on the map, so adding the record again produces no delegate calls and no second
    // annotation.
    map->addAnnotation(a);
    EXPECT_TRUE(delegate->calls.empty());
    auto pin = std::make_shared<PointAnnotation>(Coordinate{45.2, 16.2}, "P");
    map->addAnnotation(pin);
    EXPECT_THAT(delegate->calls, ElementsAre("view P", "added P"));
    // The delegate returned nullptr for P, so the map falls back to its own pin view class.
    EXPECT_EQ(map->viewForAnnotation(pin)->className(), "PinAnnotationView");

    // Removing by the record removes its annotation.
    map->removeAnnotation(a);
    // Titles keep their insertion order after a removal: A goes, B and P remain.
    EXPECT_THAT(kitdriver::annotationTitles(map), ElementsAre("B", "P"));
}

// Content added before any delegate gets default views and no renderer; setting the delegate
// afterwards asks for each in turn.
TEST_F(MapViewTest, annotationsAddedWithoutDelegateAreAskedForWhenOneIsSet) {
    auto a = stop("A", 45.0, 16.0);
    map->addAnnotation(a);
    EXPECT_EQ(map->viewForAnnotation(a)->className(), "PinAnnotationView");
    delegate->line = Polyline::polylineWithCoordinates({{45.0, 16.0}, {45.1, 16.1}});
    delegate->renderer = std::make_shared<PolylineRenderer>(delegate->line);
    map->addOverlay(delegate->line);
    EXPECT_FALSE(map->rendererForOverlay(delegate->line));

    map->setDelegate(delegate);
    // Views are asked for before the renderer once the delegate arrives.
    EXPECT_THAT(delegate->calls, ElementsAre("view A", "added A", "renderer"));
    EXPECT_EQ(map->viewForAnnotation(a)->reuseIdentifier(), kStopView);
    EXPECT_EQ(map->rendererForOverlay(delegate->line), delegate->renderer);

    // Clearing and setting it again asks nothing anew.
    delegate->calls.clear();
    // Every annotation and overlay already has its answer, so clearing and resetting the delegate
    // triggers no new requests.
    map->setDelegate(nullptr);
    map->setDelegate(delegate);
    EXPECT_TRUE(delegate->calls.empty());
}

// Removing an annotation takes its view off the map and queues it under its identifier with its
// annotation cleared.
TEST_F(MapViewTest, viewsOfRemovedAnnotationsAreReused) {
    map->setDelegate(delegate);
    auto a = stop("A", 45.0, 16.0);
    map->addAnnotation(a);
    auto first = map->viewForAnnotation(a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superview(), map);

    map->removeAnnotations(map->annotations());
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_FALSE(first->superview());
    EXPECT_FALSE(first->annotation()); // the queue holds no record

    auto b = stop("B", 45.2, 16.2);
    map->addAnnotation(b);
    // The next addition under the same identifier receives that very view object, re-pointed at B.
    EXPECT_EQ(map->viewForAnnotation(b), first);
    EXPECT_EQ(first->annotation()->title(), "B");
    // The queue held one view and it was taken, so a further dequeue returns nothing.
    EXPECT_FALSE(map->dequeueReusableAnnotationViewWithIdentifier(kStopView));
}

// Adding the same overlay twice keeps one copy and asks for its renderer once; removing it twice,
// and removing null, still ends with no overlays.
TEST_F(MapViewTest, overlaysKeepTheDelegatesRenderer) {
    map->setDelegate(delegate);
    delegate->line = Polyline::polylineWithCoordinates({{45.0, 16.0}, {45.1, 16.1}, {45.2, 16.0}});
    delegate->renderer = std::make_shared<PolylineRenderer>(delegate->line);
    delegate->renderer->setStrokeColor(Color::colorWithRed(1.0, 0.0, 0.0, 1.0));
    delegate->renderer->setLineWidth(2.0);
    map->addOverlay(delegate->line);
    map->addOverlay(delegate->line);
    EXPECT_THAT(delegate->calls, ElementsAre("renderer"));
    // polylineCoordinates gives one coordinate list per polyline shown: here one line of three
    // points.
    ASSERT_EQ(kitdriver::polylineCoordinates(map).size(), 1u);
    EXPECT_EQ(kitdriver::polylineCoordinates(map)[0].size(), 3u);
    auto renderer = kitdriver::polylineRenderer(map);
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->polyline(), delegate->line);
    EXPECT_EQ(renderer->lineWidth(), 2.0);

    map->removeOverlay(delegate->line);
    map->removeOverlay(delegate->line);
    map->removeOverlay(nullptr);
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_FALSE(map->rendererForOverlay(delegate->line));
}

// Animated region changes advance only with the fixture's clock, so the shown region can be
// sampled at fixed times.
TEST_F(MapViewTest, regionChangesRunByTheClock) {
    const auto first = coordinateRegionMakeWithDistance({45.0, 16.0}, 2000.0, 2000.0);
    map->setRegion(first, false);
    EXPECT_EQ(kitdriver::mapRegion(map), first);
    EXPECT_FALSE(map->isAnimatingRegion());

    // An animated move of the centre keeps the zoom; the region is the target at once, and what
    // shows moves there over the animation.
    map->setCenterCoordinate({46.0, 16.0}, true);
    EXPECT_EQ(map->region().center, (Coordinate{46.0, 16.0}));
    EXPECT_EQ(map->region().span, first.span);
    EXPECT_TRUE(map->isAnimatingRegion());
    // At half the duration the shown centre is halfway from latitude 45 to 46, that is 45.5.
    clock().advance(MapView::kRegionAnimationDuration / 2.0);
    EXPECT_NEAR(map->presentationRegion().center.latitude, 45.5, 1e-9);
    // A further full duration is past the end, so the animation has finished.
    clock().advance(MapView::kRegionAnimationDuration);
    EXPECT_FALSE(map->isAnimatingRegion());
    // At rest the shown region equals the stored region as fitted to the view, not the stored
    // region itself, because fitting can widen it.
    EXPECT_EQ(map->presentationRegion(), map->regionThatFits(map->region()));

    // A region off the earth is refused and changes nothing.
    const auto before = map->region();
    // Latitude 120 and a NaN centre are both rejected, leaving the region as it was.
    map->setRegion({{120.0, 16.0}, {0.1, 0.1}}, false);
    map->setCenterCoordinate({NAN, 0.0}, true);
    EXPECT_EQ(map->region(), before);
}

// showAnnotations centres on the middle of the markers' bounding box, (45.0 + 45.2) / 2 = 45.1 and
// (16.0 + 16.4) / 2 = 16.2, with a span that strictly contains both.
TEST_F(MapViewTest, showAnnotationsFitsTheRegion) {
    auto a = stop("A", 45.0, 16.0);
    auto b = stop("B", 45.2, 16.4);
    map->addAnnotations({annotationFor(a), annotationFor(b)});
    map->showAnnotations(map->annotations(), false);
    const auto region = map->region();
    EXPECT_NEAR(region.center.latitude, 45.1, 1e-9);
    EXPECT_NEAR(region.center.longitude, 16.2, 1e-9);
    for (const auto& c : kitdriver::annotationCoordinates(map)) {
        EXPECT_LT(std::fabs(c.latitude - region.center.latitude), region.span.latitudeDelta / 2.0);
        EXPECT_LT(std::fabs(c.longitude - region.center.longitude), region.span.longitudeDelta / 2.0);
    }
    // Markers stand at their positions within the map.
    map->layoutIfNeeded();
    const Point p = map->viewForAnnotation(a)->center();
    EXPECT_LT(p.x, 160.0);
    EXPECT_GT(p.y, 200.0);
}

// The map is placed in a shown window so the callout's window can be checked and taps can reach
// its views.
TEST_F(MapViewTest, markersAreSelectedByTapOrFromCodeAndShowTheirCallout) {
    auto screen = std::make_shared<ViewController>();
    screen->view()->addSubview(map);
    show(screen);
    map->setDelegate(delegate);
    map->setRegion({{45.1, 16.2}, {1.0, 1.0}}, false);
    auto a = stop("08:15", 45.0, 16.0, "Main Street 1");
    auto parking = stop("09:30", 45.0, 16.0, "parking"); // on top of A, drawn above it
    auto c = stop("10:45", 45.2, 16.4, "");
    auto plain = std::make_shared<PointAnnotation>(Coordinate{45.3, 16.1}, "Depot");
    map->addAnnotation(parking);
    map->addAnnotation(a);
    map->addAnnotation(c);
    map->addAnnotation(plain);
    // Runs pending main-loop work so the added views are in place before selecting and tapping.
    RunLoop::main().runUntilIdle();
    auto selected = [&] {
        std::vector<std::string> titles;
        for (const auto& annotation : map->selectedAnnotations())
            titles.push_back(annotation->title().value_or("?"));
        return titles;
    };
    // Gives "none" unless a callout is in the test window; when one is, it also checks that the
    // callout's bottom is at or above the top of the selected marker's view.
    auto callout = [&]() -> std::string {
        auto view = map->calloutView();
        if (!view || view->window() != m_window)
            return "none";
        EXPECT_LE(view->frame().maxY(),
                  map->viewForAnnotation(map->selectedAnnotations().front())->frame().minY());
        return view->debugDescription();
    };

    // From code: one at a time, the callout with title and subtitle (none when empty).
    map->selectAnnotation(a, false);
    EXPECT_THAT(selected(), ElementsAre("08:15"));
    EXPECT_TRUE(map->viewForAnnotation(a)->isSelected());
    EXPECT_EQ(callout(), "08:15 | Main Street 1");
    map->selectAnnotation(c, false);
    EXPECT_THAT(selected(), ElementsAre("10:45"));
    EXPECT_FALSE(map->viewForAnnotation(a)->isSelected());
    EXPECT_EQ(callout(), "10:45");
    map->deselectAnnotation(a, false); // not the selected one
    EXPECT_THAT(selected(), ElementsAre("10:45"));
    map->deselectAnnotation(c, false);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(callout(), "none");

    // A view without a callout is selected all the same; a disabled one is not.
    map->selectAnnotation(plain, false);
    // The map's pin view for the plain annotation shows no callout, yet it still counts as
    // selected.
    EXPECT_THAT(selected(), ElementsAre("Depot"));
    EXPECT_EQ(callout(), "none");
    // With c's view disabled, the following selectAnnotation(c) changes nothing and Depot stays
    // selected.
    map->viewForAnnotation(c)->setEnabled(false);
    map->selectAnnotation(c, false);
    EXPECT_THAT(selected(), ElementsAre("Depot"));

    // Taps: the marker drawn on top takes it; the callout keeps it; the map elsewhere deselects.
    auto tapCentre = [](const std::shared_ptr<View>& view) {
        // Taps the middle of the view's own bounds through the driver.
        return kitdriver::tapView(view, {view->bounds().midX(), view->bounds().midY()});
    };
    // a and parking share a position and parking draws above, so tapping the centre of a's view
    // selects parking.
    ASSERT_TRUE(tapCentre(map->viewForAnnotation(a)));
    EXPECT_THAT(selected(), ElementsAre("09:30"));
    EXPECT_EQ(callout(), "09:30 | parking");
    ASSERT_TRUE(tapCentre(map->calloutView()));
    EXPECT_THAT(selected(), ElementsAre("09:30"));
    // c's view is disabled, so the tap does not select it and the selection ends up empty.
    ASSERT_TRUE(tapCentre(map->viewForAnnotation(c)));
    EXPECT_TRUE(selected().empty()) << "a disabled marker takes no touch";
    ASSERT_TRUE(tapCentre(map->viewForAnnotation(parking)));
    // A tap near the map's bottom-left corner, away from every marker, clears the selection and
    // the callout.
    ASSERT_TRUE(kitdriver::tapView(map, {5.0, 395.0}));
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(callout(), "none");

    // Removing the selected annotation deselects it; its reused view comes back unselected.
    map->selectAnnotation(a, false);
    // Removing the selected annotation clears both the selection and the callout.
    map->removeAnnotation(a);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(callout(), "none");
    auto d = stop("11:00", 45.1, 16.2, "Harbour");
    map->addAnnotation(d);
    EXPECT_FALSE(map->viewForAnnotation(d)->isSelected());
}

// An empty list leaves the region untouched; a single marker is centred with a span above zero and
// below one degree.
TEST_F(MapViewTest, showAnnotationsFitsOneMarkerAndIgnoresNone) {
    const auto before = map->region();
    map->showAnnotations({}, false);
    EXPECT_EQ(map->region(), before);
    auto only = stop("A", 45.0, 16.0);
    map->addAnnotation(only);
    map->showAnnotations(map->annotations(), false);
    EXPECT_NEAR(map->region().center.latitude, 45.0, 1e-9);
    EXPECT_NEAR(map->region().center.longitude, 16.0, 1e-9);
    EXPECT_GT(map->region().span.latitudeDelta, 0.0);
    EXPECT_LT(map->region().span.latitudeDelta, 1.0);
}

// Each case sets a region without animation in a view of the given size, then checks the
// projection against it.
TEST_F(MapViewTest, aRegionIsShownWidenedOneWayAtMercatorScaleAndWholly) {
    struct Case {
        CoordinateRegion region;
        Size view;
    };
    const std::vector<Case> cases{
        {{{51.5, -0.1}, {0.01, 0.01}}, {320, 568}},    // square in degrees, tall view
        {{{51.5, -0.1}, {0.01, 0.05}}, {320, 568}},    // wide region, tall view
        {{{-33.9, 151.2}, {0.2, 0.02}}, {568, 320}},   // tall region, wide view
        {{{0.0, 0.0}, {2.0, 2.0}}, {300, 300}},        // the equator, square view
        {{{70.0, 25.0}, {0.5, 0.5}}, {320, 200}},      // far north
        {{{45.0, 179.99}, {0.1, 0.1}}, {320, 480}},    // across the antimeridian
        {{{45.0, 16.0}, {0.0, 0.0}}, {320, 480}},      // no span
        {{{0.0, 0.0}, {180.0, 360.0}}, {320, 480}},    // the whole earth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.center.latitude << ", " << c.region.center.longitude << " "
                                        << c.region.span.latitudeDelta << " x " << c.region.span.longitudeDelta
                                        << " in " << c.view.width << " x " << c.view.height);
        map->setFrame({0, 0, c.view.width, c.view.height});
        map->setRegion(c.region, false);
        // The projection's scale drives convertCoordinateToPoint; it must be positive for the
        // checks below to mean anything.
        const MapProjection p = map->projection();
        ASSERT_GT(p.scale, 0.0);
        // The centre in the middle; the region's edges inside, one pair of them on the view's edges.
        const Point centre = map->convertCoordinateToPoint(c.region.center);
        EXPECT_NEAR(centre.x, c.view.width / 2.0, 1e-6);
        EXPECT_NEAR(centre.y, c.view.height / 2.0, 1e-6);
        const Coordinate& m = c.region.center;
        // Converts the midpoints of the region's four edges into view points.
        const double north = map->convertCoordinateToPoint({m.latitude + c.region.span.latitudeDelta / 2.0, m.longitude}).y;
        const double south = map->convertCoordinateToPoint({m.latitude - c.region.span.latitudeDelta / 2.0, m.longitude}).y;
        const double west = map->convertCoordinateToPoint({m.latitude, m.longitude - c.region.span.longitudeDelta / 2.0}).x;
        const double east = map->convertCoordinateToPoint({m.latitude, m.longitude + c.region.span.longitudeDelta / 2.0}).x;
        EXPECT_GE(north, -1e-6);
        EXPECT_LE(south, c.view.height + 1e-6);
        EXPECT_GE(west, -1e-6);
        EXPECT_LE(east, c.view.width + 1e-6);
        // With any nonzero span the fitted region touches the view on at least one pair of edges,
        // so it was widened in one direction only.
        if (c.region.span.latitudeDelta > 0.0 || c.region.span.longitudeDelta > 0.0) {
            const bool tallEnough = std::min(north, c.view.height - south) < 1e-6;
            const bool wideEnough = std::min(west, c.view.width - east) < 1e-6;
            EXPECT_TRUE(tallEnough || wideEnough) << "widened one way only";
        }
        // The same scale both ways: a small square on the ground is drawn square.
        if (std::fabs(m.latitude) < 80.0) {
            const double step = 1e-4;
            const Point a = map->convertCoordinateToPoint(m);
            const Point e = map->convertCoordinateToPoint({m.latitude, m.longitude + step});
            const Point n = map->convertCoordinateToPoint(
                {m.latitude + step * std::cos(m.latitude * M_PI / 180.0), m.longitude});
            EXPECT_NEAR((a.y - n.y) / (e.x - a.x), 1.0, 1e-3);
        }
        // What is shown: the view's proportions at the Mercator scale, the region inside it, and
        // the same when fitted again.
        const CoordinateRegion shown = map->presentationRegion();
        // The shown longitude span as a share of 360 degrees, times the scale, equals the view
        // width, so the scale is points per whole world width.
        EXPECT_NEAR(shown.span.longitudeDelta / 360.0 * p.scale, c.view.width, 1e-6);
        // (The tiles stop short of the poles: so does the map.)
        EXPECT_GE(shown.span.latitudeDelta, std::min(c.region.span.latitudeDelta, 2.0 * kMercatorMaximumLatitude) - 1e-9);
        // The shown span never falls short of the requested one, capped at twice
        // kMercatorMaximumLatitude in latitude and 360 in longitude.
        EXPECT_GE(shown.span.longitudeDelta, std::min(c.region.span.longitudeDelta, 360.0) - 1e-9);
        // Fitting the shown region to the bounds again gives the same scale.
        EXPECT_NEAR(mapProjectionFitting(shown, map->bounds()).scale / p.scale, 1.0, 1e-6);
    }
}

// For a tall and a wide frame, every marker must convert to a point strictly inside the view; the
// annotations are cleared before the next size.
TEST_F(MapViewTest, showAnnotationsKeepsEveryMarkerInViewWhateverTheShape) {
    for (const Size size : {Size{320, 568}, Size{568, 200}}) {
        map->setFrame({0, 0, size.width, size.height});
        const auto stops = {stop("A", 45.0, 16.0), stop("B", 45.3, 16.1), stop("C", 45.1, 16.6)};
        for (const auto& s : stops)
            map->addAnnotation(s);
        map->showAnnotations(map->annotations(), false);
        for (const auto& a : map->annotations()) {
            const Point p = map->convertCoordinateToPoint(a->coordinate());
            EXPECT_TRUE(p.x > 0.0 && p.x < size.width && p.y > 0.0 && p.y < size.height)
                << p.x << ", " << p.y << " in " << size.width << " x " << size.height;
        }
        map->removeAnnotations(map->annotations());
    }
}
