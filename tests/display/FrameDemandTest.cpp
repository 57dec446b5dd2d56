// When the front end must keep painting frames: only for movement that can be seen.
#include "tests/display/PaintFixture.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/MapView.h"

using namespace platform;

TEST_F(PaintTest, onlyMovementThatCanBeSeenKeepsFramesComing) {
    // Two pages side by side in a clipping strip, as a swipe container holds them; each a map.
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto strip = std::make_shared<View>(Rect(0, 0, 320, 480));
    strip->setClipsToBounds(true);
    root->addSubview(strip);
    auto shownPage = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto sidePage = std::make_shared<View>(Rect(320, 0, 320, 480));
    auto shownMap = std::make_shared<MapView>(Rect(0, 0, 320, 480));
    auto sideMap = std::make_shared<MapView>(Rect(0, 0, 320, 480));
    shownPage->addSubview(shownMap);
    sidePage->addSubview(sideMap);
    strip->addSubview(shownPage);
    strip->addSubview(sidePage);
    auto window = showView(root);
    const CoordinateRegion there{{50.0, 10.0}, {0.1, 0.1}};

    sideMap->setRegion(there, true);
    EXPECT_TRUE(sideMap->isAnimatingRegion());
    EXPECT_FALSE(isAnimating(*window)) << "the page to the side is not painted";

    shownMap->setRegion(there, true);
    EXPECT_TRUE(isAnimating(*window));
    ui.advance(MapView::kRegionAnimationDuration + 0.1);
    EXPECT_FALSE(isAnimating(*window));

    // The side page sliding in counts from its first frame; once the strip scrolled to it (its
    // bounds' origin moved), its map's movement counts and the first page's does not.
    View::animateWithDuration(0.3, [&] { sidePage->setFrame(Rect(0, 0, 320, 480)); });
    EXPECT_TRUE(isAnimating(*window));
    ui.advance(0.4);
    sidePage->setFrame(Rect(320, 0, 320, 480));
    strip->setBounds(Rect(320, 0, 320, 480));
    shownMap->setRegion({{51.0, 11.0}, {0.1, 0.1}}, true);
    EXPECT_FALSE(isAnimating(*window));
    sideMap->setRegion({{51.0, 11.0}, {0.1, 0.1}}, true);
    EXPECT_TRUE(isAnimating(*window));
}

// A date picker's wheel turning to its row keeps frames coming until it rests there.
TEST_F(PaintTest, aTurningDatePickerKeepsFramesComingUntilItRests) {
    auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
    auto picker = std::make_shared<DatePicker>(Rect(0, 264, 320, 216));
    root->addSubview(picker);
    auto window = showView(root);
    EXPECT_FALSE(isAnimating(*window));

    picker->turnColumn(DatePickerColumn::Day, -1);
    EXPECT_TRUE(isAnimating(*window));
    ui.advance(2.0);
    EXPECT_FALSE(picker->isTurning());
    EXPECT_FALSE(isAnimating(*window));
}
