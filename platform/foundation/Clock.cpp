/*
 * Keeps the process's one clock behind a shared pointer that is never freed, and implements two
 * clocks: a steady one measured from its own creation, and a manual one for tests that moves only
 * through setNow and advance. Sleepers on either wait on a condition variable that shutdown
 * releases for good; the manual clock also wakes the main run loop whenever its time moves, so due
 * delayed calls get a chance to run.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <atomic>

namespace platform {

namespace {
// Never destroyed: the network thread and the worker pool read the clock until the process ends,
// after the exit has run the destructors of statics.
std::shared_ptr<Clock>& installed() {
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<SteadyClock>());
    return *clock;
}
} // namespace

Clock& Clock::current() { return *installed(); }

void Clock::install(std::shared_ptr<Clock> clock) { installed() = std::move(clock); }

// Seconds since this clock was constructed, so the first reading is near zero.
double SteadyClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

double SteadyClock::wallTime() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepUntil(double deadline) {
    // This clock's realDeadline always has a value, so it is taken without a check.
    auto until = *realDeadline(deadline);
    std::unique_lock lock(m_mutex);
    // Returns at the real deadline, or earlier once shutdown has set the flag under the same
    // mutex.
    m_cv.wait_until(lock, until, [&] { return m_shutdown; });
}

std::optional<std::chrono::steady_clock::time_point> SteadyClock::realDeadline(double deadline) const {
    return m_start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(deadline));
}

void SteadyClock::shutdown() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    m_cv.notify_all();
}

ManualClock::ManualClock(double wallStart) : m_wallStart(wallStart) {}

double ManualClock::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

double ManualClock::wallTime() const {
    std::lock_guard lock(m_mutex);
    return m_wallStart + m_now;
}

void ManualClock::setWallTime(double secondsSinceEpoch) {
    std::lock_guard lock(m_mutex);
    // Keeps wallTime equal to the given value now and moving with later advances: at now 5,
    // setting 1000 stores 995.
    m_wallStart = secondsSinceEpoch - m_now;
}

void ManualClock::sleepUntil(double deadline) {
    std::unique_lock lock(m_mutex);
    // Woken by each setNow and by shutdown; the tolerance lets a deadline reached in several steps
    // count as reached.
    m_cv.wait(lock, [&] { return m_shutdown || m_now + kTolerance >= deadline; });
}

std::optional<std::chrono::steady_clock::time_point> ManualClock::realDeadline(double) const {
    return std::nullopt;
}

void ManualClock::shutdown() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    m_cv.notify_all();
}

void ManualClock::setNow(double value) {
    {
        std::lock_guard lock(m_mutex);
        // Time never goes back: a smaller value leaves it where it is.
        m_now = std::max(m_now, value);
        m_cv.notify_all();
    }
    RunLoop::main().wake();
}

void ManualClock::advance(double seconds) {
    // The target is fixed before any delayed call runs: from 0, advance(10) with calls due at 3
    // and 7 sets 3 and runs, sets 7 and runs, then sets 10; a call scheduled meanwhile before 10
    // is found by the next lookup. Off the main thread only the final time is set.
    const double target = now() + seconds;
    auto& loop = RunLoop::main();
    const bool onMain = loop.isMainThread();
    if (onMain) {
        // Fire what is due before the new time, one deadline at a time, in order.
        while (auto next = loop.nextTimerDeadline()) {
            if (*next > target + kTolerance)
                break;
            setNow(*next);
            loop.runUntilIdle();
        }
    }
    setNow(target);
    if (onMain)
        loop.runUntilIdle();
}

} // namespace platform
