// The Map tab: what an answer draws by its total, the markers, their images and callouts, the line
// and its colour; days notified while a day loads, failures, the background, and the map type.
#include "tests/app/TabFixture.h"

#include "app/vehicle/MapDetailViewController.h"
#include "platform/net/RequestsInFlight.h"
#include "platform/ui/Image.h"

using namespace platform;

namespace {

nlohmann::json entry(int64_t lp, double lat, double lon, const std::string& label) {
    return {{"lp", lp},
            {"location", {{"lat", std::to_string(lat)}, {"lon", std::to_string(lon)}}},
            {"dateTime", "2026-12-14 08:0" + std::to_string(lp % 10) + ":00"},
            {"duration", label == "Parking" ? "00:10:00" : ""},
            {"totdist", "0.0"},
            {"label", label},
            {"street", "Street " + std::to_string(lp)}};
}

nlohmann::json mapAnswer(int64_t total, const std::vector<nlohmann::json>& entries) {
    return {{"total", total}, {"error", {{"code", 200}, {"description", "OK"}}}, {"map", entries}};
}

class MapTab : public TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        tab = showTab<MapDetailViewController>("MapDetailVC");
        ASSERT_TRUE(tab);
        map = tab->mapView.lock();
        ASSERT_TRUE(map);
    }

    // The records shown as markers, in the order they were added.
    std::vector<std::shared_ptr<MapEntry>> markers() const {
        std::vector<std::shared_ptr<MapEntry>> found;
        for (const auto& annotation : map->annotations())
            if (auto record = annotationRecord<MapEntry>(annotation))
                found.push_back(record);
        return found;
    }
    std::vector<int64_t> markerOrdinals() const {
        std::vector<int64_t> lps;
        for (const auto& marker : markers())
            lps.push_back(marker->lp);
        return lps;
    }
    std::string imageOf(const std::shared_ptr<MapEntry>& marker) const {
        auto view = map->viewForAnnotation(marker);
        return view && view->image() ? view->image()->name() : std::string("(none)");
    }
    // The name an image of the app's resources is found under, as a marker would show it.
    static std::string imageNamed(const std::string& name) {
        auto image = Image::imageNamed(name);
        return image ? image->name() : std::string("(none)");
    }
    std::shared_ptr<Polyline> line() const {
        return map->overlays().empty() ? nullptr
                                       : std::dynamic_pointer_cast<Polyline>(map->overlays().front());
    }
    bool spinning() const { return tab->loadingIndicator.lock()->isAnimating(); }
    bool regionShows(const Coordinate& c) const {
        const auto region = map->region();
        return std::abs(c.latitude - region.center.latitude) <= region.span.latitudeDelta / 2.0 + 1e-9 &&
               std::abs(c.longitude - region.center.longitude) <= region.span.longitudeDelta / 2.0 + 1e-9;
    }
    // Loads the day and waits for its answer.
    void show(const std::string& day) {
        postDate(day);
        ASSERT_TRUE(waitForAnswers(tab));
    }

    std::shared_ptr<MapDetailViewController> tab;
    std::shared_ptr<MapView> map;
};

TEST_F(MapTab, startsOnTodayWithNothingDrawnAndTheStandardMap) {
    EXPECT_EQ(tab->date(), day());
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(map->mapType(), MapType::Standard);
    EXPECT_FALSE(tab->changeTypeButton.lock()->isSelected());
    // Nothing is asked for before the tab is selected or a day notified.
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_TRUE(requests("/map").empty());
}

// Line and markers follow `total`, not the length of the list; the ends lose their labels.
TEST_F(MapTab, anAnswerIsDrawnByItsTotal) {
    const std::string flag = imageNamed("flag"), parking = imageNamed("parking"),
                      icon = imageNamed(vehicle->icon);
    struct Case {
        const char* name;
        nlohmann::json answer;
        long linePoints; // -1: no line
        std::vector<int64_t> markers;
        std::vector<std::string> images;
    };
    const Case cases[] = {
        {"two points",
         mapAnswer(2, {entry(0, 50.0, 20.0, "Driving"), entry(1, 50.01, 20.02, "Driving")}),
         2,
         {0, 1},
         {flag, icon}},
        {"no entries", mapAnswer(0, {}), -1, {}, {}},
        {"one start point labelled parking",
         mapAnswer(1, {entry(0, 50.0, 20.0, "Parking")}),
         -1,
         {0},
         {flag}},
        {"one later point", mapAnswer(1, {entry(7, 50.1, 20.1, "Driving")}), -1, {7}, {icon}},
        {"many with parking first, between and last",
         mapAnswer(6, {entry(0, 50.0, 20.0, "Parking"), entry(1, 50.01, 20.0, "Driving"),
                       entry(2, 50.02, 20.01, "Parking"), entry(3, 50.03, 20.02, "Driving"),
                       entry(4, 50.04, 20.03, "Parking"), entry(5, 50.05, 20.04, "Parking")}),
         6,
         {0, 2, 4, 5},
         {flag, parking, parking, icon}},
        {"a total of one with three entries",
         mapAnswer(1, {entry(0, 50.0, 20.0, "Driving"), entry(1, 50.01, 20.0, "Parking"),
                       entry(2, 50.02, 20.0, "Driving")}),
         -1,
         {0, 1, 2},
         {flag, parking, icon}},
        {"a total without its entries", mapAnswer(3, {}), 0, {}, {}},
    };
    int daysBack = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto regionBefore = map->region();
        answerNextWith("/map", c.answer);
        show(day(daysBack++));
        EXPECT_FALSE(spinning());
        EXPECT_TRUE(ui.toasts().empty()) << (ui.toasts().empty() ? "" : ui.toasts().back().text);

        if (c.linePoints < 0) {
            EXPECT_TRUE(map->overlays().empty());
            EXPECT_FALSE(tab->polyline());
        } else {
            ASSERT_EQ(map->overlays().size(), 1u);
            ASSERT_TRUE(line());
            EXPECT_EQ(long(line()->pointCount()), c.linePoints);
            EXPECT_EQ(map->rendererForOverlay(line()), tab->polylineRenderer());
        }
        EXPECT_EQ(markerOrdinals(), c.markers);
        const auto shown = markers();
        for (size_t i = 0; i < shown.size() && i < c.images.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(imageOf(shown[i]), c.images[i]);
            auto view = map->viewForAnnotation(shown[i]);
            ASSERT_TRUE(view);
            EXPECT_TRUE(view->canShowCallout());
            EXPECT_FALSE(view->isDraggable());
            EXPECT_EQ(view->layer().zPosition(), c.images[i] == icon ? 1000.0 : 0.0);
            EXPECT_TRUE(regionShows(shown[i]->coordinate()));
        }
        if (!shown.empty()) {
            EXPECT_EQ(shown.front()->label, "");
            EXPECT_EQ(shown.back()->label, "");
            // Fitted to markers a few hundred metres apart, not left on the whole world.
            EXPECT_LT(map->region().span.latitudeDelta, 1.0);
            EXPECT_LT(map->region().span.longitudeDelta, 1.0);
        } else {
            // Nothing to fit: the map stays where it was.
            EXPECT_EQ(map->region(), regionBefore);
        }
    }
}

// A whole day of the service: the line through every point in its order, markers at the ends and
// the stops, callouts with the street and the time, the line in the vehicle's colour.
TEST_F(MapTab, theServicesDayIsDrawnWithItsStopsAndCallouts) {
    const std::string yesterday = busyDays(1).at(0);
    const auto answer =
        serviceAnswer("/map?vehid=" + std::to_string(vehicle->vehicleId) + "&date=" + yesterday);
    ASSERT_TRUE(answer.is_object());
    const auto& points = answer["map"];
    ASSERT_GE(points.size(), 3u) << answer.dump().substr(0, 500);
    std::vector<int64_t> expected;
    for (size_t i = 0; i < points.size(); ++i)
        if (i == 0 || i + 1 == points.size() || points[i]["label"] == "Parking")
            expected.push_back(points[i]["lp"].get<int64_t>());
    ASSERT_GT(expected.size(), 2u) << "the demo day has stops";

    // A colour of its own, read here without the tab's rule: red 0x1a, green 0x2b, blue 0x3c.
    vehicle->mapLineColor = "#1a2b3c";
    show(yesterday);
    const auto sent = requests("/map");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query.at("vehid"), std::to_string(vehicle->vehicleId));
    EXPECT_EQ(sent[0].query.at("date"), yesterday);

    ASSERT_TRUE(line());
    ASSERT_EQ(line()->pointCount(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(line()->coordinates()[i].latitude,
                    std::stod(points[i]["location"]["lat"].get<std::string>()), 1e-9);
        EXPECT_NEAR(line()->coordinates()[i].longitude,
                    std::stod(points[i]["location"]["lon"].get<std::string>()), 1e-9);
    }
    auto renderer = std::dynamic_pointer_cast<PolylineRenderer>(map->rendererForOverlay(line()));
    ASSERT_TRUE(renderer && renderer->strokeColor());
    EXPECT_NEAR(renderer->strokeColor()->red, 0x1a / 255.0, 1e-6);
    EXPECT_NEAR(renderer->strokeColor()->green, 0x2b / 255.0, 1e-6);
    EXPECT_NEAR(renderer->strokeColor()->blue, 0x3c / 255.0, 1e-6);
    EXPECT_EQ(renderer->strokeColor()->alpha, 1.0);
    EXPECT_EQ(renderer->lineWidth(), 2.0);

    EXPECT_EQ(markerOrdinals(), expected);
    for (const auto& annotation : map->annotations()) {
        auto record = annotationRecord<MapEntry>(annotation);
        ASSERT_TRUE(record);
        EXPECT_EQ(annotation->title(), record->street);
        EXPECT_EQ(annotation->subtitle(), record->subtitle());
        EXPECT_TRUE(regionShows(annotation->coordinate()));
    }
    const auto shown = markers();
    EXPECT_EQ(imageOf(shown.front()), imageNamed("flag"));
    EXPECT_EQ(imageOf(shown[1]), imageNamed("parking"));
}

TEST_F(MapTab, theSameDayNotifiedAgainInFlightSendsNothingMore) {
    const auto held = holdNext("/map");
    postDate(day(1));
    ASSERT_TRUE(waitUntilHeld(1));
    EXPECT_TRUE(spinning());
    postDate(day(1));
    ui.runUntilIdle();
    EXPECT_TRUE(spinning());
    release(held);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(requests("/map").size(), 1u);
    EXPECT_FALSE(markers().empty());
    EXPECT_FALSE(spinning());
}

// The new day is asked for at once; the old day's answer is dropped and the tab loads on until
// the new day's answer is in, so notifying the new day again sends nothing more.
TEST_F(MapTab, aNewDayInFlightIsRequestedAtOnceAndTheOldAnswerDropped) {
    const auto days = busyDays(2);
    const auto oldDay = holdNext("/map");
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(1));
    const auto newDay = holdNext("/map");
    postDate(days[1]);
    ASSERT_TRUE(waitUntilHeld(2));

    release(oldDay);
    ASSERT_TRUE(ui.runUntil([] { return RequestsInFlight::count() == 1; }))
        << RequestsInFlight::count() << " journal " << requests("/map").size() << " held "
        << service->faults().waiting();
    ui.runUntilIdle();
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_TRUE(spinning());
    EXPECT_TRUE(tab->isLoading());
    postDate(days[1]);

    release(newDay);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_FALSE(spinning());
    const auto sent = requests("/map");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].query.at("date"), days[0]);
    EXPECT_EQ(sent[1].query.at("date"), days[1]);
    const auto answer =
        serviceAnswer("/map?vehid=" + std::to_string(vehicle->vehicleId) + "&date=" + days[1]);
    ASSERT_TRUE(line());
    EXPECT_EQ(line()->pointCount(), answer["map"].size());
}

// A failure keeps what the map showed; the service client's toast is the only message.
TEST_F(MapTab, aFailureKeepsTheDrawingAndTheNextDayLoadsAgain) {
    const auto days = busyDays(2);
    show(days[0]);
    const auto before = markerOrdinals();
    ASSERT_FALSE(before.empty());
    failNext("/map", 500);
    show(days[1]);
    EXPECT_EQ(markerOrdinals(), before);
    EXPECT_EQ(map->overlays().size(), 1u);
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(tab->isLoading());
    EXPECT_EQ(ui.toasts().size(), 1u);
    for (const auto& toast : ui.toasts())
        EXPECT_TRUE(toast.roundedCorners) << toast.text;

    show(days[1]);
    EXPECT_EQ(requests("/map").size(), 3u);
    EXPECT_NE(markerOrdinals(), before);
}

// Selected for the first time after a day was notified, the tab asks for the day again, unless
// that day's request is still running.
TEST_F(MapTab, theFirstSelectionLoadsTheChosenDay) {
    tab->tabSelected();
    ASSERT_TRUE(waitForAnswers(tab));
    ASSERT_EQ(requests("/map").size(), 1u);
    EXPECT_EQ(requests("/map")[0].query.at("date"), day());
    EXPECT_FALSE(markers().empty());
    // Only the first selection loads.
    tab->tabSelected();
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(requests("/map").size(), 1u);

    auto other = showTab<MapDetailViewController>("MapDetailVC");
    const auto held = holdNext("/map");
    postDate(day(3));
    ASSERT_TRUE(waitUntilHeld(1));
    other->tabSelected();
    release(held);
    ASSERT_TRUE(waitForAnswers(other));
    EXPECT_EQ(requests("/map").size(), 2u);
    other->clearTabSelected();
    other->tabSelected();
    ASSERT_TRUE(waitForAnswers(other));
    ASSERT_EQ(requests("/map").size(), 3u);
    EXPECT_EQ(requests("/map")[2].query.at("date"), day(3));
}

TEST_F(MapTab, aDateNotificationThatIsNoTextIsIgnored) {
    postDateObject(std::any());
    postDateObject(42);
    postDateObject(std::make_shared<std::string>(day(1)));
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_TRUE(requests("/map").empty());
    EXPECT_EQ(tab->date(), day());
}

// In the background the map empties and an answer arriving then is dropped; back in the
// foreground the day is restored, and only a current tab loads it again.
TEST_F(MapTab, theBackgroundEmptiesTheMapAndOnlyTheCurrentTabReloads) {
    const auto days = busyDays(2);
    tab->tabSelected();
    show(days[0]);
    ASSERT_FALSE(markers().empty());

    const auto held = holdNext("/map");
    postDate(days[1]);
    ASSERT_TRUE(waitUntilHeld(1));
    enterBackground(tab);
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_FALSE(tab->polyline());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(tab->date(), std::nullopt);
    release(held);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_TRUE(map->annotations().empty());

    enterForeground(tab, false);
    EXPECT_EQ(tab->date(), days[1]);
    EXPECT_EQ(requests("/map").size(), 3u);
    EXPECT_TRUE(map->annotations().empty());

    // The page selects its current tab anew on return.
    enterBackground(tab);
    enterForeground(tab, true);
    ASSERT_TRUE(waitForAnswers(tab));
    ASSERT_EQ(requests("/map").size(), 4u);
    EXPECT_EQ(requests("/map")[3].query.at("date"), days[1]);
    EXPECT_FALSE(markers().empty());
}

TEST_F(MapTab, theToggleSwitchesBetweenStandardAndSatellite) {
    auto button = tab->changeTypeButton.lock();
    ASSERT_TRUE(ui.tap(button));
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(map->mapType(), MapType::Satellite);
    ASSERT_TRUE(ui.tap(button));
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(map->mapType(), MapType::Standard);
}

// Off screen the tab follows no days; back on screen it does again.
TEST_F(MapTab, daysAreFollowedOnlyWhileTheTabIsOnScreen) {
    coverTab();
    postDate(day(1));
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_TRUE(requests("/map").empty());
    EXPECT_FALSE(map->delegate());

    uncoverTab(tab);
    show(day(1));
    EXPECT_EQ(requests("/map").size(), 1u);
    EXPECT_EQ(map->delegate(), tab);
}

} // namespace
