// The status bar's time in a front end: repainted when the minute turns, and only then.
#include "tests/display/PaintFixture.h"

#include "platform/display/StatusBarClock.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

using namespace platform;

TEST_F(PaintTest, theStatusBarsTimeIsRepaintedOnceAtEachTurnOfTheMinuteAndNothingElseWakes) {
    // 08:25:30 on the manual clock's day.
    UiDriver::clock().setWallTime(1797206400.0 + 8 * 3600 + 25 * 60 + 30);
    auto page = std::make_shared<View>(Rect(0, 0, 320, 568));
    page->setBackgroundColor(Color::whiteColor());
    auto window = showView(page);
    ui.runUntilIdle();

    // The front end: paints the window when it turns dirty, status bar and all.
    StatusBarClock clock(window);
    std::vector<std::shared_ptr<Bitmap>> frames;
    window->setNeedsDisplay();
    window->setDisplayHandler([&] {
        frames.push_back(paint(*window));
        clock.frameShown();
    });
    ui.runUntilIdle();
    ASSERT_EQ(frames.size(), 1u);

    // The only call that will wake the idle program is the one at the turn of the minute.
    const auto next = RunLoop::main().nextTimerDeadline();
    ASSERT_TRUE(next);
    EXPECT_NEAR(*next - Clock::current().now(), 30.0, 0.1);
    ui.advance(29.9);
    EXPECT_EQ(frames.size(), 1u) << "repainted before the minute turned";

    // 08:26: one frame, with another time in the status bar and nothing else changed.
    ui.advance(0.2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FALSE(frames[0]->samePixels(*frames[1])) << "the status bar still shows 08:25";
    EXPECT_GT(countNear(*frames[1], {0, 20, 320, 548}, Color::whiteColor()), 320 * 540);

    // And so on, once a minute.
    ui.advance(59.0);
    EXPECT_EQ(frames.size(), 2u);
    ui.advance(1.0);
    EXPECT_EQ(frames.size(), 3u);
    EXPECT_FALSE(frames[1]->samePixels(*frames[2]));
}

TEST(StatusBarClock, theNextRepaintFallsJustPastTheTurnOfTheMinute) {
    struct Case {
        double wallTime;
        double seconds;
    };
    const Case cases[] = {{0.0, 60.0}, {30.0, 30.0}, {59.99, 0.01}, {1797206400.0 + 45.5, 14.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wallTime);
        const double seconds = StatusBarClock::secondsToNextMinute(c.wallTime);
        EXPECT_GT(seconds, c.seconds);
        EXPECT_LT(seconds, c.seconds + 0.1);
    }
}
