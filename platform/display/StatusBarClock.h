#pragma once

#include "platform/foundation/RunLoop.h"

#include <memory>

namespace platform {

class Window;

// Keeps the time in the status bar current in a front end that shows it: after each frame that
// showed the time, the window is marked for display when the minute turns on the wall clock, and
// at no other moment, so an idle program wakes once a minute for it and for nothing else.
class StatusBarClock {
public:
    explicit StatusBarClock(std::weak_ptr<Window> window);

    // A frame that showed the time was painted: the next comes with the next minute.
    void frameShown();
    // Seconds from the wall clock's time to the next turn of the minute (a little past it).
    static double secondsToNextMinute(double wallTime);

private:
    std::weak_ptr<Window> m_window;
    DelayedCall m_turn;
};

} // namespace platform
