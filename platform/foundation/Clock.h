#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// The one source of time: delayed calls, background sleeps and "now" all read it, so tests
// can replace it with a manual clock and never wait for real.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a monotonic scale; only differences mean anything.
    virtual double now() const = 0;
    // Seconds since the Unix epoch (what a date shows).
    virtual double wallTime() const = 0;
    // Blocks the calling thread until now() has reached the deadline or the clock is shut down.
    virtual void sleepUntil(double deadline) = 0;
    // The real moment at which a deadline falls due, if this clock runs by itself.
    virtual std::optional<std::chrono::steady_clock::time_point> realDeadline(double deadline) const = 0;
    // Wakes every sleeper for good (process shutdown).
    virtual void shutdown() = 0;

    // Deadlines closer than this to now count as reached: a deadline reached in several steps
    // (0.175 + 0.175 against 0.35) must not fall short by a rounding error.
    static constexpr double kTolerance = 1e-9;

    static Clock& current();
    // Installs the clock for the whole process; done once at start, before other threads run.
    static void install(std::shared_ptr<Clock> clock);
};

// The steady clock of the executables.
class SteadyClock : public Clock {
public:
    double now() const override;
    double wallTime() const override;
    void sleepUntil(double deadline) override;
    std::optional<std::chrono::steady_clock::time_point> realDeadline(double deadline) const override;
    void shutdown() override;

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_shutdown = false;
};

// The clock of tests: time moves only when the test advances it.
class ManualClock : public Clock {
public:
    explicit ManualClock(double wallStart = 1797206400.0); // 2026-12-14 00:00:00 UTC

    double now() const override;
    double wallTime() const override;
    void sleepUntil(double deadline) override;
    std::optional<std::chrono::steady_clock::time_point> realDeadline(double deadline) const override;
    void shutdown() override;

    // Moves time forward; on the main thread the delayed calls that fall due run in deadline
    // order, each with now() at its own deadline, and sleepers whose deadline passed wake.
    void advance(double seconds);
    void setWallTime(double secondsSinceEpoch);

private:
    void setNow(double value);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    double m_now = 0.0;
    double m_wallStart;
    bool m_shutdown = false;
};

} // namespace platform
