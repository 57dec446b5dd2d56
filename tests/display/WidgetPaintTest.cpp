// The widget's meter as the painter shows it: the needles where their angles point, the lamps in
// the colours the service sent.
#include "tests/display/PaintFixture.h"

#include "model/Live.h"
#include "platform/extension/WidgetHost.h"
#include "platform/ui/ImageView.h"
#include "service/API.h"
#include "widget/TodayViewController.h"
#include "widget/interface/MainInterface.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

// The colour the tests look for along the needles, matched with a tolerance of 0.12.
const Color kNeedle = Color::colorWithRed(0.96, 0.42, 0.10, 1.0);
// Painted behind the window; the round lamps' corners must show it.
const Color kBackdrop = Color::colorWithWhite(0.15, 1.0);

std::shared_ptr<Live> record(const std::string& speed, const std::string& rpm) {
    auto live = std::make_shared<Live>();
    live->datetime = "2026-12-14 10:00:00";
    live->vehicles = std::make_shared<Vehicle>();
    live->vehicles->vehicleId = 12;
    live->vehicles->name = "Van";
    live->vehicles->registration = "ZG-1";
    live->speed = speed;
    live->rpm = rpm;
    live->odometer = "120000 km";
    live->street = "Main Street";
    live->led = std::make_shared<LiveLed>();
    // The service's colour strings come in several forms: with and without "#", six digits, and
    // the three-digit short form. The lamp test expects "00ff00" to be green, "#00f" blue, and
    // "#f80" to be 0xff8800.
    live->led->z1 = "#FF0000";
    live->led->z3 = "00ff00";
    live->led->z4 = "#00f";
    live->led->z6 = "#ffff00";
    live->led->z8 = "#ff00ff";
    live->led->z14 = "#ffffff";
    live->led->z23 = "#808080";
    live->led->z28 = "#123456";
    live->led->z33 = "#f80";
    live->location = std::make_shared<Location>();
    return live;
}

class WidgetPaintTest : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        registerMainInterface();
        ExtensionInfo info;
        info.mainInterface = kMainInterfaceName;
        host = std::make_shared<WidgetHost>(info);
        ASSERT_TRUE(host->load());
        widget = std::dynamic_pointer_cast<TodayViewController>(host->viewController());
        ASSERT_TRUE(widget);
        // Nothing answers here: the load the widget starts on showing fails at once.
        API::setAPIBaseURLWithString("http://127.0.0.1:9");
        host->show();
        // The load fails at once against the closed port, so the wait ends without any answer from
        // the service.
        ASSERT_TRUE(ui.runUntil([&] { return !widget->isLoading(); }));
        // Vehicle 12 matches the vehicleId that record gives each live record.
        widget->setVehicleId(12);
        widget->showVehicle();
    }
    void TearDown() override {
        // The host and the widget are released before the base fixture tears down the painting
        // support.
        host.reset();
        widget.reset();
        PaintTest::TearDown();
    }
    // The record painted (unless the state shows no meter), then the window laid out and painted.
    std::shared_ptr<Bitmap> paintWidget(const std::shared_ptr<Live>& live, bool update = true) {
        widget->setLive(live);
        // The button states pass false, so the text a test sets on the info label is not replaced
        // by updateView.
        if (update)
            widget->updateView();
        host->layout();
        host->window()->layoutIfNeeded();
        PaintOptions options;
        options.backdrop = kBackdrop;
        options.statusBar = false;
        return paint(*host->window(), options);
    }
    // The point at a distance from the dial's pivot in a direction (radians clockwise from the
    // top), in the window's coordinates.
    Point fromPivot(const std::shared_ptr<ImageView>& needle, double direction, double distance) const {
        // Example: a pivot at (100,200) on screen with the window at (10,20), direction 0 and
        // distance 30 gives (90,150). Direction π/2 gives (120,180), because y grows downward.
        const Point centre = needle->superview()->convertPointToView(needle->center(), nullptr);
        const Point window = host->window()->frame().origin;
        return {centre.x - window.x + std::sin(direction) * distance,
                centre.y - window.y - std::cos(direction) * distance};
    }

    std::shared_ptr<WidgetHost> host;
    std::shared_ptr<TodayViewController> widget;
};

TEST_F(WidgetPaintTest, theSpeedNeedleAt120PointsWhereItsAngleSays) {
    auto bitmap = paintWidget(record("120", "4500"));
    auto needle = widget->handSpeedImageView.lock();
    ASSERT_TRUE(needle);
    // Unturned the needle points at the zero mark, half the sweep left of the top.
    const double zero = -kSpeedSweepDegrees / 2.0 * std::numbers::pi / 180.0;
    const double direction = zero + needle->transform().rotationAngle();
    EXPECT_NEAR(direction, 0.0, 0.01) << "120 of 240 is straight up";
    for (double distance : {20.0, 30.0, 40.0})
        EXPECT_TRUE(colorAt(*bitmap, fromPivot(needle, direction, distance), kNeedle, 0.12)) << distance;
    // Left, right and behind the needle at the same distance the colour must be absent. This rules
    // out a disc or a needle drawn in the wrong direction.
    for (double off : {-std::numbers::pi / 2.0, std::numbers::pi / 2.0, std::numbers::pi})
        EXPECT_FALSE(near(bitmap->colorAt(fromPivot(needle, direction + off, 30.0)), kNeedle, 0.12)) << off;

    auto rpm = widget->handRPMImageView.lock();
    const double rpmDirection =
        -kRPMSweepDegrees / 2.0 * std::numbers::pi / 180.0 + rpm->transform().rotationAngle();
    // The RPM needle is checked at one distance only; its angle itself is not compared with the
    // record.
    EXPECT_TRUE(colorAt(*bitmap, fromPivot(rpm, rpmDirection, 30.0), kNeedle, 0.12));
}

TEST_F(WidgetPaintTest, theLampsShowTheColoursTheServiceSent) {
    auto bitmap = paintWidget(record("54", "2100"));
    const std::pair<std::weak_ptr<ImageView>, Color> lamps[] = {
        {widget->z1ImageView, Color::redColor()},
        {widget->z3ImageView, Color::greenColor()},
        {widget->z4ImageView, Color::blueColor()},
        {widget->z6ImageView, Color::colorWithRed(1, 1, 0, 1)},
        {widget->z8ImageView, Color::colorWithRed(1, 0, 1, 1)},
        {widget->z14ImageView, Color::whiteColor()},
        {widget->z23ImageView, Color::colorWithWhite(128 / 255.0, 1)},
        {widget->z28ImageView, Color::colorWithRed(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1)},
        {widget->z33ImageView, Color::colorWithRed(1, 0x88 / 255.0, 0, 1)},
    };
    const Point window = host->window()->frame().origin;
    // SCOPED_TRACE(i) names the failing lamp by its index in the table above.
    for (size_t i = 0; i < std::size(lamps); ++i) {
        SCOPED_TRACE(i);
        auto lamp = lamps[i].first.lock();
        ASSERT_TRUE(lamp);
        const Point centre = lamp->superview()->convertPointToView(lamp->center(), nullptr);
        // A tight tolerance of 0.02, so a colour parsed even slightly wrong fails.
        EXPECT_TRUE(colorAt(*bitmap, {centre.x - window.x, centre.y - window.y}, lamps[i].second, 0.02));
        // Round lamps: the corner of the square shows the backdrop.
        const Rect f = lamp->frame();
        // The frame is in the superview's coordinates, so the corner is converted from there. One
        // point in from the corner lies outside a round lamp.
        const Point corner = lamp->superview()->convertPointToView({f.minX() + 1, f.minY() + 1}, nullptr);
        EXPECT_TRUE(colorAt(*bitmap, {corner.x - window.x, corner.y - window.y}, kBackdrop, 0.05));
    }
}

TEST_F(WidgetPaintTest, theInfoLineShowsTheStreetBelowAFirstLineThatWraps) {
    auto live = record("54", "2100");
    live->vehicles->name = "Service car 01";
    live->vehicles->registration = "EP 8918-HF";
    live->street = "Canal Street 41";
    paintWidget(live);
    auto info = widget->infoLabel.lock();
    ASSERT_TRUE(info);
    const double width = info->bounds().width();
    const double oneLine = info->font().sizeOfText("Canal Street 41", width, 0).height;
    const Size whole = info->font().sizeOfText(info->text(), width, 0);
    // More than 2.5 lines in all: the name and registration line must wrap onto a second line
    // above the street line.
    ASSERT_GT(whole.height, 2.5 * oneLine) << "the first line no longer wraps here";
    // Measuring with the label's line limit must give the same height as measuring without a
    // limit, otherwise the limit drops lines.
    EXPECT_EQ(info->font().sizeOfText(info->text(), width, info->numberOfLines()).height, whole.height)
        << "lines are cut off";
    EXPECT_LE(whole.height, info->bounds().height());
}

TEST_F(WidgetPaintTest, inTheButtonStatesTheInfoLineShowsUnderTheTitle) {
    for (const bool loggedOut : {true, false}) {
        SCOPED_TRACE(loggedOut ? "login info" : "choose vehicle");
        if (loggedOut)
            widget->showLoginInfo();
        else
            widget->showChooseVehicle();
        auto info = widget->infoLabel.lock();
        info->setText("Unable to update vehicle data");
        // A null record and no updateView keep the button state and the text set just above.
        auto bitmap = paintWidget(nullptr, false);
        auto button = loggedOut ? widget->loginInfoButton.lock() : widget->chooseVehicleButton.lock();
        auto title = button->titleLabel();
        const Rect window = host->window()->bounds();
        const Rect titleRect = title->convertRectToView(title->bounds(), host->window().get());
        const Rect infoRect = info->convertRectToView(info->bounds(), host->window().get());
        // A limit of 1 measures the height of a single line at the label's width.
        const double textHeight = info->font().sizeOfText(info->text(), infoRect.width(), 1).height;
        // The text sits in the middle of its label.
        const double textTop = infoRect.minY() + (infoRect.height() - textHeight) / 2.0;
        // Half a point of rounding is allowed between the title's bottom and the text's top.
        EXPECT_LE(titleRect.maxY(), textTop + 0.5);
        EXPECT_LE(textTop + textHeight, window.maxY() + 0.5);
        // Only a count of near-white pixels in each rectangle is checked, not the glyphs
        // themselves.
        EXPECT_GT(countNear(*bitmap, titleRect, Color::whiteColor(), 0.2), 0) << "the title is drawn";
        EXPECT_GT(countNear(*bitmap, Rect(infoRect.minX(), textTop, infoRect.width(), textHeight),
                            Color::whiteColor(), 0.2),
                  0)
            << "the info line is drawn";
    }
}

} // namespace
