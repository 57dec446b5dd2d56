// The app's own screens painted: the Live trail in its vehicle's line colour, the tablet's
// vehicle list at the side of the screen, and a message over the login screen.
#include "tests/app/SignedInFixture.h"
#include "tests/app/VehiclePageFixture.h"

#include "app/screens/ChooseVehicleTableViewController.h"
#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/LiveDetailViewController.h"
#include "app/vehicle/RouteDetailViewController.h"
#include "app/vehicle/VehicleNotifications.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Painter.h"
#include "platform/display/TextEngine.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Compares only the red, green and blue channels, each within the tolerance on the 0 to 1 scale,
// and ignores alpha; the default 0.06 allows about 15 steps of 255 per channel.
bool near(const Color& a, const Color& b, double tolerance = 0.06) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// Signed-in fixture whose text is measured, so painted labels take real widths and the chooser
// title's width can be checked against Font's measurement.
class AppScreensPaint : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        installTextMeasurement();
    }
    // The measurer is cleared before the base teardown so no later test inherits it.
    void TearDown() override {
        Font::setTextMeasurer(nullptr);
        SignedInTest::TearDown();
    }

    // Shared by the phone and tablet tests, which differ only in the device they sign in on.
    void expectChooserTitleCentred();

    Painter painter;
};

TEST_F(AppScreensPaint, theLiveTrailIsDrawnInTheVehiclesLineColour) {
    registerMainStoryboard();
    auto tab = Storyboard::storyboardWithName(kMainStoryboardName)
                   ->instantiate<LiveDetailViewController>("LiveDetailVC");
    ASSERT_TRUE(tab);
    // The same colour as the vehicle's "#e0218a" line colour, one byte per channel: 0xe0 = 224,
    // 0x21 = 33, 0x8a = 138.
    const Color lineColor = Color::colorWithRed(224 / 255.0, 33 / 255.0, 138 / 255.0, 1.0);
    tab->setVehicle(makeVehicle(7, "van", "#e0218a"));
    ui.show(tab);
    auto map = tab->mapView.lock();
    ASSERT_TRUE(map);

    // The vehicle drives north and then east, 300 metres a step (the map shows 2 km across).
    const double metre = 1.0 / 111150.0;
    // With metre at 1/111150 degree, 300 * metre is about 0.0027 degrees of latitude; the last
    // step adds 0.0039 degrees of longitude, which at 45.8° (cos ≈ 0.70) is also about 300 m east.
    const Coordinate steps[] = {{45.8, 15.97}, {45.8 + 300 * metre, 15.97}, {45.8 + 300 * metre, 15.9739}};
    for (const auto& at : steps) {
        // Each position is handled before the next is posted, so the trail gains one point per
        // step.
        NotificationCenter::defaultCenter().postNotification(
            kVelmoroNotificationLive, LiveNotificationRecord(makeLive(7, at.latitude, at.longitude)));
        ui.runUntilIdle();
    }
    // Lets the map's region animation finish, so coordinates convert against the region actually
    // painted.
    ui.advance(MapView::kRegionAnimationDuration);
    // The trail is the only overlay expected on the map.
    ASSERT_EQ(map->overlays().size(), 1u);

    auto frame = painter.paintWindow(*ui.window());
    // Converts map coordinates to window points; a null view means the window.
    auto onScreen = [&](const Coordinate& c) {
        return map->convertPointToView(map->convertCoordinateToPoint(c), nullptr);
    };
    auto between = [&](const Coordinate& a, const Coordinate& b, double t) {
        return onScreen(
            {a.latitude + (b.latitude - a.latitude) * t, a.longitude + (b.longitude - a.longitude) * t});
    };
    // Samples the middle of the north leg and 30% along the east leg, both away from the corner
    // where the legs join.
    const Point along[] = {between(steps[0], steps[1], 0.5), between(steps[1], steps[2], 0.3)};
    for (const Point& p : along) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(near(frame->colorAt(p), lineColor))
            << frame->colorAt(p).red << " " << frame->colorAt(p).green;
    }
    // Away from the trail the ground shows.
    const Point away = between(steps[0], steps[2], 0.5);
    // The midpoint of the start-to-end diagonal, moved 15 points right and down, lies off both
    // legs; the wider 0.2 tolerance demands a clearly different colour there.
    EXPECT_FALSE(near(frame->colorAt({away.x + 15.0, away.y + 15.0}), lineColor, 0.2));
}

// A short route ends its lines under its last entry: the room below stays white.
TEST_F(AppScreensPaint, theRouteEndsItsLinesUnderItsLastEntry) {
    signInOn("phone");
    auto tab = Storyboard::storyboardWithName(kMainStoryboardName)
                   ->instantiate<RouteDetailViewController>("RouteDetailVC");
    ASSERT_TRUE(tab);
    tab->setVehicle(makeVehicle(3));
    ui.show(tab);
    const nlohmann::json entry = {{"lp", 1},
                                  {"status", "Parking"},
                                  {"timeFrom", "00:00:00"},
                                  {"timeTo", "08:00:00"},
                                  {"duration", "08:00:00"},
                                  {"distance", "0.0"},
                                  {"from", "Canal Street 41"},
                                  {"to", "Canal Street 41"}};
    const nlohmann::json answer = {
        {"total", 1}, {"error", {{"code", 200}, {"description", "OK"}}}, {"route", {entry}}};
    // The queued body answers the tab's next /route request, which the date notification below
    // sets off.
    answerNextWith("/route", answer.dump());
    NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationDate,
                                                         DateNotificationDay("2026-12-12"));
    auto table = tab->itemsTableView.lock();
    ASSERT_TRUE(table);
    // Waits both for loading to end and for the single entry to become the table's only row.
    ASSERT_TRUE(ui.runUntil([&] { return !tab->isLoading() && table->numberOfRowsInSection(0) == 1; }));
    ui.runUntilIdle();

    auto frame = painter.paintWindow(*ui.window());
    const Rect row = table->convertRectToView(table->rectForRowAtIndexPath(IndexPath{0, 0}), nullptr);
    const Rect shown = table->convertRectToView(table->bounds(), nullptr);
    // At least 20 points must stay below the row, or the scan below would have too little to find.
    ASSERT_LT(row.maxY() + 20.0, shown.maxY()) << "room below the entry";
    int lines = 0;
    // Walks one column at x = 200 in half-point steps; the 0.02 tolerance makes even a faint grey
    // separator count.
    for (double y = row.maxY() + 2.0; y < shown.maxY(); y += 0.5)
        if (!near(frame->colorAt({200.0, y}), Color::whiteColor(), 0.02))
            ++lines;
    EXPECT_EQ(lines, 0) << "no separator under empty rows";
}

TEST_F(AppScreensPaint, theTabletsVehicleListStandsThreeHundredPointsWideAtTheLeft) {
    signInOn("pad");
    auto table = listTable();
    ASSERT_TRUE(table);
    // Row index 2 exists only once more than three rows are in; the extra second lets the layout
    // settle.
    ASSERT_TRUE(ui.runUntil([&] { return table->numberOfRowsInSection(0) > 3; }));
    ui.advance(1.0);
    auto frame = painter.paintWindow(*ui.window());
    const Rect row = table->rectForRowAtIndexPath(IndexPath{0, 2});
    const double y = table->convertPointToView({row.midX(), row.midY()}, nullptr).y;
    // The rows are white up to the list's edge; beside it the screen in front begins.
    EXPECT_TRUE(near(frame->colorAt({200.0, y}), Color::whiteColor()));
    // White at 296 and not at 304 puts the list's right edge between them, matching the 300-point
    // check below.
    EXPECT_TRUE(near(frame->colorAt({296.0, y}), Color::whiteColor()));
    EXPECT_FALSE(near(frame->colorAt({304.0, y}), Color::whiteColor(), 0.1));
    EXPECT_FALSE(near(frame->colorAt({380.0, y}), Color::whiteColor(), 0.1));
    EXPECT_NEAR(table->convertRectToView(table->bounds(), nullptr).maxX(), 300.0, 0.5);
}

// The chooser's title stands in the middle of its bar, on a phone's full screen and in a tablet's
// sheet alike: its white ink right of Cancel is centred on the chooser's view.
void AppScreensPaint::expectChooserTitleCentred() {
    ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
    ui.advance(Window::kPresentationDuration);
    std::shared_ptr<ChooseVehicleTableViewController> chooser;
    // If more than one chooser is presented, the last one found is used.
    for (const auto& presented : ui.presentedViewControllers())
        if (auto found = std::dynamic_pointer_cast<ChooseVehicleTableViewController>(presented))
            chooser = found;
    ASSERT_TRUE(chooser);
    auto cancel = buttonTitled("Cancel");
    ASSERT_TRUE(cancel);
    const Rect shown = chooser->view()->convertRectToView(chooser->view()->bounds(), nullptr);
    const Rect cancelShown = cancel->convertRectToView(cancel->bounds(), nullptr);
    auto frame = painter.paintWindow(*ui.window());
    // Scale turns points into pixel indices; at scale 2, a Cancel button spanning 20 to 44 points
    // scans pixel rows 40 to 87.
    const double s = frame->scale();
    // The bounds start crossed, so if no white pixel is found, right - left is negative and both
    // checks fail.
    double left = shown.maxX();
    double right = shown.minX();
    // Scans the band level with Cancel, from its right edge to the view's right edge, where only
    // the white title ink is expected.
    for (int y = int(cancelShown.minY() * s); y < int(cancelShown.maxY() * s); ++y)
        for (int x = int(cancelShown.maxX() * s); x < int(shown.maxX() * s); ++x)
            if (near(frame->pixelColor(x, y), Color::whiteColor(), 0.25)) {
                left = std::min(left, x / s);
                right = std::max(right, x / s);
            }
    // The ink's width must match the whole title set in bold 17 on one line, so a clipped or
    // truncated title fails.
    const double whole = Font::boldSystemFontOfSize(17.0).sizeOfText("Choose a vehicle", 0.0, 1).width;
    EXPECT_NEAR(right - left, whole, 4.0) << "the title reads whole";
    // Centred on the chooser's own view, which in a tablet's sheet is not the window's middle.
    EXPECT_NEAR((left + right) / 2.0, shown.midX(), 3.0);
}

TEST_F(AppScreensPaint, theChoosersTitleStandsInTheMiddleOfItsBarOnAPhone) {
    signInOn("phone");
    expectChooserTitleCentred();
}

TEST_F(AppScreensPaint, theChoosersTitleStandsInTheMiddleOfItsBarInATabletsSheet) {
    signInOn("pad");
    expectChooserTitleCentred();
}

// Same text measurement as above, but on a fixture that is not yet signed in.
class LoginScreenPaint : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        installTextMeasurement();
    }
    void TearDown() override {
        Font::setTextMeasurer(nullptr);
        AppTest::TearDown();
    }

    Painter painter;
};

// A refused sign-in tells why: the toast's text shows in white inside its box, on as many lines as
// it needs, for the toast's three seconds.
TEST_F(LoginScreenPaint, aRefusedSignInShowsItsMessageReadablyInTheToast) {
    markStartedBefore();
    launchPastTheWait();
    signInWith("demo", "not the password");
    ASSERT_TRUE(ui.runUntil([&] { return !Toast::visibleToastViews().empty(); }));
    // Passes the fade-in, so the toast is painted fully opaque.
    ui.advance(Toast::kFadeInDuration + 0.1);
    const auto toast = Toast::visibleToastViews().front();
    const Rect box = toast->convertRectToView(toast->bounds(), nullptr);
    auto frame = painter.paintWindow(*ui.window());

    // White pixels inside the box are the text's; where they lie tells how it was set.
    const double s = frame->scale();
    // The 2-point inset keeps the box's edge out of the white count.
    const Rect inner = box.insetBy(2.0, 2.0);
    int white = 0;
    // The bounds start crossed, as in the chooser check.
    double top = inner.maxY();
    double bottom = inner.minY();
    for (int y = int(inner.minY() * s); y < int(inner.maxY() * s); ++y)
        for (int x = int(inner.minX() * s); x < int(inner.maxX() * s); ++x)
            if (near(frame->pixelColor(x, y), Color::whiteColor(), 0.15)) {
                ++white;
                top = std::min(top, y / s);
                bottom = std::max(bottom, y / s);
            }
    EXPECT_GT(white, 200) << "the message's letters";
    const double lineHeight = Font::systemFontOfSize(Toast::kFontSize).lineHeight();
    // A vertical spread of more than 1.2 line heights means at least two lines of text.
    EXPECT_GT(bottom - top, 1.2 * lineHeight) << "the long message wraps within the box";
    EXPECT_LE(box.width(), ui.window()->bounds().width());
    // Just inside the box's left edge, its dark background shows rather than text.
    EXPECT_TRUE(near(frame->colorAt({box.minX() + 1.0, box.midY()}), Color::colorWithWhite(0.0, 1.0), 0.35));

    // About 2.9 seconds after the fade-in, still within the toast's three seconds; the same pixel
    // must look as it did.
    ui.advance(3.0 - 0.2);
    auto later = painter.paintWindow(*ui.window());
    EXPECT_TRUE(
        near(later->colorAt({box.minX() + 1.0, box.midY()}), frame->colorAt({box.minX() + 1.0, box.midY()})))
        << "still shown near the end of its time";
    // Now past the three seconds and the fade-out, so the toast must be gone.
    ui.advance(0.2 + Toast::kFadeOutDuration + 0.1);
    EXPECT_TRUE(Toast::visibleToastViews().empty());
}

} // namespace
