// The app's own screens painted: the Live trail in its vehicle's line colour, and the tablet's
// vehicle list at the side of the screen.
#include "tests/app/SignedInFixture.h"
#include "tests/app/VehiclePageFixture.h"

#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/LiveDetailViewController.h"
#include "app/vehicle/VehicleNotifications.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Painter.h"
#include "platform/display/TextEngine.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

bool near(const Color& a, const Color& b, double tolerance = 0.06) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

class AppScreensPaint : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        installTextMeasurement();
    }
    void TearDown() override {
        Font::setTextMeasurer(nullptr);
        SignedInTest::TearDown();
    }

    Painter painter;
};

TEST_F(AppScreensPaint, theLiveTrailIsDrawnInTheVehiclesLineColour) {
    registerMainStoryboard();
    auto tab = Storyboard::storyboardWithName(kMainStoryboardName)->instantiate<LiveDetailViewController>("LiveDetailVC");
    ASSERT_TRUE(tab);
    const Color lineColor = Color::colorWithRed(224 / 255.0, 33 / 255.0, 138 / 255.0, 1.0);
    tab->setVehicle(makeVehicle(7, "van", "#e0218a"));
    ui.show(tab);
    auto map = tab->mapView.lock();
    ASSERT_TRUE(map);

    // The vehicle drives north and then east, 300 metres a step (the map shows 2 km across).
    const double metre = 1.0 / 111150.0;
    const Coordinate steps[] = {{45.8, 15.97}, {45.8 + 300 * metre, 15.97}, {45.8 + 300 * metre, 15.9739}};
    for (const auto& at : steps) {
        NotificationCenter::defaultCenter().postNotification(
            kVelmoroNotificationLive, LiveNotificationRecord(makeLive(7, at.latitude, at.longitude)));
        ui.runUntilIdle();
    }
    ui.advance(MapView::kRegionAnimationDuration);
    ASSERT_EQ(map->overlays().size(), 1u);

    auto frame = painter.paintWindow(*ui.window());
    auto onScreen = [&](const Coordinate& c) {
        return map->convertPointToView(map->convertCoordinateToPoint(c), nullptr);
    };
    auto between = [&](const Coordinate& a, const Coordinate& b, double t) {
        return onScreen({a.latitude + (b.latitude - a.latitude) * t, a.longitude + (b.longitude - a.longitude) * t});
    };
    const Point along[] = {between(steps[0], steps[1], 0.5), between(steps[1], steps[2], 0.3)};
    for (const Point& p : along) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(near(frame->colorAt(p), lineColor)) << frame->colorAt(p).red << " " << frame->colorAt(p).green;
    }
    // Away from the trail the ground shows.
    const Point away = between(steps[0], steps[2], 0.5);
    EXPECT_FALSE(near(frame->colorAt({away.x + 15.0, away.y + 15.0}), lineColor, 0.2));
}

TEST_F(AppScreensPaint, theTabletsVehicleListStandsThreeHundredPointsWideAtTheLeft) {
    signInOn("pad");
    auto table = listTable();
    ASSERT_TRUE(table);
    ASSERT_TRUE(ui.runUntil([&] { return table->numberOfRowsInSection(0) > 3; }));
    ui.advance(1.0);
    auto frame = painter.paintWindow(*ui.window());
    const Rect row = table->rectForRowAtIndexPath(IndexPath{0, 2});
    const double y = table->convertPointToView({row.midX(), row.midY()}, nullptr).y;
    // The rows are white up to the list's edge; beside it the screen in front begins.
    EXPECT_TRUE(near(frame->colorAt({200.0, y}), Color::whiteColor()));
    EXPECT_TRUE(near(frame->colorAt({296.0, y}), Color::whiteColor()));
    EXPECT_FALSE(near(frame->colorAt({304.0, y}), Color::whiteColor(), 0.1));
    EXPECT_FALSE(near(frame->colorAt({380.0, y}), Color::whiteColor(), 0.1));
    EXPECT_NEAR(table->convertRectToView(table->bounds(), nullptr).maxX(), 300.0, 0.5);
}

} // namespace
