// Where the app's and the widget's windows open: apart wherever the screen has room, the app whole
// everywhere.
#include "platform/display/WindowArrangement.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

bool inside(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

bool overlap(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

constexpr double kWidgetFullHeight = 250.0;

} // namespace

TEST(WindowArrangement, theWindowsStayApartWhereTheScreenHasRoomAndTheAppStaysWhole) {
    struct Profile {
        const char* name;
        Size screen;
    };
    const Profile profiles[] = {{"phone", {320, 568}},    {"phone-4", {320, 480}},
                                {"phone-47", {375, 667}}, {"phone-55", {414, 736}},
                                {"pad", {768, 1024}},     {"pad-retina", {768, 1024}}};
    struct Case {
        Rect screen;
        // Apart for phone, phone-4, phone-47, phone-55, pad, pad-retina.
        bool apart[6];
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {true, true, true, true, true, true}},
        // A panel along the top of the screen takes 27 pixels.
        {{0, 27, 1920, 1053}, {true, true, true, true, true, true}},
        {{0, 0, 1366, 768}, {true, true, true, true, true, true}},
        {{0, 0, 1024, 768}, {true, true, true, true, false, false}},
        {{0, 0, 800, 600}, {true, true, true, true, false, false}},
        {{0, 0, 640, 480}, {true, true, false, false, false, false}},
        // The phone's own screen, as the window test has it: the pad's windows, both scaled down to
        // its width, fit one above the other.
        {{0, 0, 320, 568}, {false, false, false, false, true, true}},
    };
    for (const auto& c : cases) {
        for (size_t i = 0; i < std::size(profiles); ++i) {
            const auto& profile = profiles[i];
            SCOPED_TRACE(std::string(profile.name) + " on " + std::to_string(int(c.screen.width())) + "x" +
                         std::to_string(int(c.screen.height())) + "+" + std::to_string(int(c.screen.minY())));
            const auto arrangement = WindowArrangement::arrange(c.screen, profile.screen,
                                                                {profile.screen.width, kWidgetFullHeight});
            EXPECT_EQ(arrangement.apart, c.apart[i]);
            EXPECT_TRUE(inside(arrangement.app, c.screen)) << "the app's window is whole on the screen";
            EXPECT_EQ(arrangement.widget.minY(), c.screen.minY()) << "the widget is at the top";
            EXPECT_EQ(arrangement.apart, !overlap(arrangement.app, arrangement.widget));
            if (arrangement.apart) {
                EXPECT_TRUE(inside(arrangement.widget, c.screen));
            }
        }
    }
}

// Each window at the scale that fits it, as the front end paints it: the pad's app on a low screen.
TEST(WindowArrangement, aWindowLargerThanTheScreenIsScaledDownToFit) {
    const auto arrangement =
        WindowArrangement::arrange({0, 0, 1366, 768}, {768, 1024}, {768, kWidgetFullHeight});
    EXPECT_EQ(arrangement.app.size, (Size{576, 768}));
    EXPECT_EQ(arrangement.widget.size, (Size{768, 250}));
    EXPECT_TRUE(arrangement.apart);
    EXPECT_EQ(arrangement.app.minX(), arrangement.widget.maxX()) << "side by side";
}
