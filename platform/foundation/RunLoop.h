#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform {

// The main thread's loop: work queued from any thread runs here in order, and delayed calls
// fire here when the clock reaches them.
class RunLoop {
public:
    static RunLoop& main();

    // Queues work after everything already queued (any thread).
    void dispatch(std::function<void()> work);
    // A delayed call on the main run loop (any thread); nothing cancels it.
    static void after(double seconds, std::function<void()> work);

    // Makes the calling thread the main thread; the first run call does it implicitly.
    void bindToCurrentThread();
    bool isMainThread() const;

    // Runs until stop().
    void run();
    void stop();
    // Runs until the predicate holds or the real-time limit passes; returns the predicate.
    bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds realTimeLimit);
    // Runs queued work and due delayed calls until none is left (does not wait).
    void runUntilIdle();

    std::optional<double> nextTimerDeadline() const;
    // Interrupts a wait so the loop looks at the clock again.
    void wake();
    // Drops queued work and timers (between tests).
    void reset();

private:
    RunLoop() = default;
    // Runs at most one piece of work; returns whether it ran one.
    bool runOne();
    void waitForWork(std::optional<std::chrono::steady_clock::time_point> limit);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
    std::multimap<std::pair<double, uint64_t>, std::function<void()>> m_timers;
    uint64_t m_timerSequence = 0;
    std::optional<std::thread::id> m_mainThread;
    bool m_stopRequested = false;
    bool m_woken = false;
};

// Queues work on the main thread.
void dispatchMain(std::function<void()> work);
// Runs work on the fixed pool of background threads.
void dispatchGlobal(std::function<void()> work);

namespace Thread {
// Sleeps the calling background thread by the platform clock.
void sleepForTimeInterval(double seconds);
bool isMainThread();
} // namespace Thread

} // namespace platform
