// The Live tab: the trail of live positions with its 1 metre rule, the marker that follows the
// vehicle's icon and direction, the first region and the centring after it, the line in the
// vehicle's colour, the wipe on entering the background and the map type toggle.
#include "tests/app/VehiclePageFixture.h"

#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/LiveDetailViewController.h"
#include "app/vehicle/VehicleNotifications.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapGeometry.h"
#include "platform/ui/MapView.h"
#include "platform/ui/PolylineRenderer.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/KitDriver.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Every record the fixture makes starts here; north() moves only the latitude, so each test's
// trail runs straight north from this point.
constexpr double kLatitude = 45.8;
constexpr double kLongitude = 15.97;
// Degrees of latitude per metre, near enough at this latitude.
constexpr double kDegreesPerMetre = 1.0 / 111150.0;

// Each test gets a fresh Live tab from the main storyboard, set to vehicle 7 with icon "van" and
// colour "#00ff00", shown through the UiDriver, with its map view kept in a strong pointer for the
// checks.
class LiveTab : public ::testing::Test {
protected:
    void SetUp() override {
        // The main storyboard is registered before it is looked up by name, so that the lookup
        // below can find the "LiveDetailVC" scene.
        registerMainStoryboard();
        tab = Storyboard::storyboardWithName(kMainStoryboardName)
                  ->instantiate<LiveDetailViewController>("LiveDetailVC");
        ASSERT_TRUE(tab);
        // Vehicle 7 matches the id that north() gives its records; a record of vehicle 8 changes
        // nothing, as failuresAndOtherVehiclesChangeNothing checks.
        tab->setVehicle(makeVehicle(7, "van", "#00ff00"));
        ui.show(tab);
        // mapView is a weak outlet. It is locked after show(), and the assertion stops the test if
        // the scene has no map.
        map = tab->mapView.lock();
        ASSERT_TRUE(map);
    }

    // A record of the tab's vehicle this many metres north of the starting point.
    static std::shared_ptr<Live> north(double metres, const std::string& direction = "270") {
        // At kDegreesPerMetre, 50 metres is 50 / 111150, about 0.00045 degrees, which is well past
        // the tab's 1 metre rule, while 0.5 and 0.9 metres stay inside it.
        auto live = makeLive(7, kLatitude + metres * kDegreesPerMetre, kLongitude);
        live->direction = direction;
        return live;
    }
    // Posts under the live notification name on the default centre, then drains the UI loop so the
    // tab has finished handling the post before any check reads the map.
    void post(std::any object) {
        NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationLive, std::move(object));
        ui.runUntilIdle();
    }
    // The record the map marks, or nothing when it marks none or several.
    std::shared_ptr<Live> marked() const {
        const auto& shown = map->annotations();
        // Only a single annotation counts, so a test that compares this with a new record also
        // proves that the old marker was taken away.
        return shown.size() == 1 ? annotationRecord<Live>(shown.front()) : nullptr;
    }
    std::string markerImage() const {
        auto record = marked();
        auto view = record ? map->viewForAnnotation(record) : nullptr;
        // Any missing step (no record, no view or no image) yields "(no image)", so a failed
        // comparison prints a readable value instead of following a null pointer.
        return view && view->image() ? view->image()->name() : "(no image)";
    }

    UiDriver ui;
    std::shared_ptr<LiveDetailViewController> tab;
    std::shared_ptr<MapView> map;
};

// One record gives a marker but no line, since a trail needs two points, and the map region is
// 2000 by 2000 metres around that record.
TEST_F(LiveTab, theFirstRecordIsMarkedAndShownTwoKilometresAcross) {
    auto first = north(0.0);
    post(LiveNotificationRecord(first));
    EXPECT_EQ(marked(), first);
    EXPECT_TRUE(map->overlays().empty());
    const auto expected = coordinateRegionMakeWithDistance(first->coordinate(), 2000.0, 2000.0);
    EXPECT_EQ(kitdriver::mapRegion(map), expected);

    auto view = map->viewForAnnotation(first);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->reuseIdentifier(), "VehicleAnnotation");
    EXPECT_TRUE(view->isEnabled());
    EXPECT_TRUE(view->canShowCallout());
    EXPECT_FALSE(view->isDraggable());
    EXPECT_EQ(view->dragState(), AnnotationViewDragState::None);
    // The callout shows the record's time and street.
    EXPECT_EQ(kitdriver::annotationTitles(map), std::vector<std::string>{first->datetime});
    EXPECT_EQ(map->annotations().front()->subtitle(), first->street);
}

TEST_F(LiveTab, aPositionWithinOneMetreAddsNothingAndAFartherOneExtendsTheTrail) {
    auto first = north(0.0);
    post(LiveNotificationRecord(first));
    const auto region = kitdriver::mapRegion(map);

    // Both 0.5 and 0.9 metres lie within 1 metre of the first record, so the marker, the region
    // and the single item stay as they were.
    post(LiveNotificationRecord(north(0.5)));
    post(LiveNotificationRecord(north(0.9)));
    EXPECT_EQ(marked(), first);
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(kitdriver::mapRegion(map), region);
    EXPECT_EQ(tab->items().size(), 1u);

    // At 50 metres the trail gets its second point: a single line from the first record to this
    // one, in the vehicle's colour, 2 wide.
    auto second = north(50.0);
    post(LiveNotificationRecord(second));
    EXPECT_EQ(marked(), second);
    const auto lines = kitdriver::polylineCoordinates(map);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (std::vector<Coordinate>{first->coordinate(), second->coordinate()}));
    auto renderer = kitdriver::polylineRenderer(map);
    ASSERT_TRUE(renderer);
    // "#00ff00" is read as red 0, green 1, blue 0 with full alpha.
    EXPECT_EQ(renderer->strokeColor(), Color::colorWithRed(0.0, 1.0, 0.0, 1.0));
    EXPECT_EQ(renderer->lineWidth(), 2.0);
    // The map follows the newest position and keeps its zoom.
    EXPECT_EQ(kitdriver::mapRegion(map).center, second->coordinate());
    EXPECT_EQ(kitdriver::mapRegion(map).span, region.span);

    // At 120 metres the same line grows to three points rather than a second overlay being added.
    auto third = north(120.0);
    post(LiveNotificationRecord(third));
    ASSERT_EQ(kitdriver::polylineCoordinates(map).size(), 1u);
    EXPECT_EQ(kitdriver::polylineCoordinates(map)[0].size(), 3u);
    EXPECT_EQ(marked(), third);
}

// The direction alone picks the image: 179, 0 and text that is not a number give the "p" form,
// while 179.5 and up give the plain form. In single precision "179.000001" becomes exactly 179,
// because float steps near 179 are about 0.000015, so it falls with 179.
TEST_F(LiveTab, theMarkerFacesByTheDirectionReadAsASinglePrecisionNumber) {
    struct Case {
        const char* direction;
        const char* image;
    };
    const Case cases[] = {
        {"179", "pvan"},  {"179.0", "pvan"}, {"0", "pvan"},  {"abc", "pvan"},        {"", "pvan"},
        {"179.5", "van"}, {"180", "van"},    {"359", "van"}, {"179.000001", "pvan"},
    };
    double metres = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        // Each round moves 100 metres farther, so no case is held back by the 1 metre rule.
        metres += 100.0;
        post(LiveNotificationRecord(north(metres, c.direction)));
        EXPECT_EQ(markerImage(), c.image);
        EXPECT_EQ(tab->imageName(), c.image);
    }
}

// Two error posts, one with an error object and one without, a record of vehicle 8 and a string of
// an unrelated type all leave the first record, the single item and the "van" image in place.
TEST_F(LiveTab, failuresAndOtherVehiclesChangeNothing) {
    auto first = north(0.0);
    post(LiveNotificationRecord(first));
    post(LiveNotificationError(std::make_shared<Error>(Error::kURLErrorDomain, -1009, "offline")));
    post(LiveNotificationError());
    // Another icon and heading: its marker image would be "ptruck".
    auto other = makeLive(8, kLatitude + 0.01, kLongitude, "truck");
    other->direction = "90";
    post(LiveNotificationRecord(other));
    post(std::string("2026-12-14"));
    EXPECT_EQ(marked(), first);
    EXPECT_EQ(tab->items().size(), 1u);
    EXPECT_EQ(tab->imageName(), "van");
    EXPECT_EQ(markerImage(), "van");
}

// A record within a metre that turns the vehicle: the trail stays, the marker turns at once.
TEST_F(LiveTab, aNewHeadingInPlaceTurnsTheMarkerAndKeepsTheTrail) {
    auto first = north(0.0, "270");
    post(LiveNotificationRecord(first));
    ASSERT_EQ(markerImage(), "van");
    const auto region = kitdriver::mapRegion(map);

    // This record is half a metre away with direction 90, so the trail does not take it, yet the
    // image turns to "pvan" at once. The marked record stays the first one.
    post(LiveNotificationRecord(north(0.5, "90")));
    EXPECT_EQ(marked(), first);
    EXPECT_EQ(tab->items().size(), 1u);
    EXPECT_EQ(kitdriver::mapRegion(map), region);
    EXPECT_EQ(tab->imageName(), "pvan");
    EXPECT_EQ(markerImage(), "pvan");

    // Direction 200 turns the marker back to the plain form, and the trail still holds a single
    // item.
    post(LiveNotificationRecord(north(0.9, "200")));
    EXPECT_EQ(markerImage(), "van");
    EXPECT_EQ(tab->items().size(), 1u);
}

TEST_F(LiveTab, theBackgroundWipesTheTrailAndTheNextRecordStartsAnew) {
    post(LiveNotificationRecord(north(0.0)));
    post(LiveNotificationRecord(north(50.0)));
    ASSERT_EQ(kitdriver::polylineCoordinates(map).size(), 1u);

    // Entering the background clears the annotations, the overlays and the items. Returning to the
    // foreground brings none of them back.
    ui.enterBackground();
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_TRUE(tab->items().empty());
    ui.enterForeground();
    EXPECT_TRUE(map->annotations().empty());

    // After the wipe, a record 5000 metres away counts as a first record: it draws no line and
    // sets a fresh 2000 metre region instead of recentring.
    auto restart = north(5000.0);
    post(LiveNotificationRecord(restart));
    EXPECT_EQ(marked(), restart);
    EXPECT_TRUE(map->overlays().empty());
    EXPECT_EQ(kitdriver::mapRegion(map),
              coordinateRegionMakeWithDistance(restart->coordinate(), 2000.0, 2000.0));
}

// The toggle flips the map type and the button's selected state and image together. The background
// wipe clears only the trail, so the satellite type survives the round trip.
TEST_F(LiveTab, theToggleSwitchesToSatelliteAndBackAndTheWipeKeepsIt) {
    auto button = tab->changeTypeButton.lock();
    ASSERT_TRUE(button);
    EXPECT_EQ(map->mapType(), MapType::Standard);
    EXPECT_FALSE(button->isSelected());

    ASSERT_TRUE(ui.tap(button));
    EXPECT_EQ(map->mapType(), MapType::Satellite);
    EXPECT_TRUE(button->isSelected());
    EXPECT_EQ(button->currentImage()->name(), "MapTypeToggleSelected");

    ui.enterBackground();
    ui.enterForeground();
    EXPECT_EQ(map->mapType(), MapType::Satellite);

    ASSERT_TRUE(ui.tap(button));
    EXPECT_EQ(map->mapType(), MapType::Standard);
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(button->currentImage()->name(), "MapTypeToggle");
}

// Every vehicle icon the service sends has its marker in both forms.
TEST(VehicleImages, everyIconHasBothMarkerForms) {
    UiDriver ui;
    // For each icon, the plain name and the "p" name must both load, since these are the two
    // marker forms the Live tab chooses between.
    for (const char* icon : {"car", "van", "truck", "bus"}) {
        SCOPED_TRACE(icon);
        EXPECT_TRUE(Image::imageNamed(icon));
        EXPECT_TRUE(Image::imageNamed(std::string("p") + icon));
    }
}

// Through the page's own post: the service's position of the page's vehicle is marked.
TEST_F(VehiclePageTest, theLiveTabMarksThePagesLivePosition) {
    auto page = openPage();
    ASSERT_TRUE(page);
    // The Live tab is the page's second tab. It is reached through the real page instead of the
    // LiveTab fixture.
    auto live = std::dynamic_pointer_cast<LiveDetailViewController>(tabs(*page)[1]);
    ASSERT_TRUE(live);
    // Waits for one live notification. The map then holds a single record of kVehicleId, with a
    // view that has an image.
    ASSERT_TRUE(waitForLiveNotifications(1));
    auto map = live->mapView.lock();
    ASSERT_EQ(map->annotations().size(), 1u);
    auto record = annotationRecord<Live>(map->annotations().front());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->vehicle()->vehicleId, kVehicleId);
    auto view = map->viewForAnnotation(record);
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->image());
}

} // namespace
