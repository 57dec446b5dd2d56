#include "platform/display/StatusBarClock.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <utility>

namespace platform {

namespace {

// The repaint comes this long after the turn, so that the wall clock, which the run loop's clock
// does not follow exactly, has surely passed it and the new minute is painted at the first try.
constexpr double kPastTheTurn = 0.05;

} // namespace

StatusBarClock::StatusBarClock(std::weak_ptr<Window> window) : m_window(std::move(window)) {}

double StatusBarClock::secondsToNextMinute(double wallTime) {
    const double nextTurn = (std::floor(wallTime / 60.0) + 1.0) * 60.0;
    return nextTurn - wallTime + kPastTheTurn;
}

void StatusBarClock::frameShown() {
    // A frame within the same minute finds the turn's repaint already asked for.
    if (m_turn.isPending())
        return;
    m_turn = RunLoop::after(secondsToNextMinute(Clock::current().wallTime()), [window = m_window] {
        if (auto shown = window.lock())
            shown->setNeedsDisplay();
    });
}

} // namespace platform
