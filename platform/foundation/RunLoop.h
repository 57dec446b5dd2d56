#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace platform {

class RunLoop;

// The handle of a delayed call, kept by whoever asked for the call (a screen keeps it as a member):
// cancel() or the handle's end drops the call together with what it captured, so nothing fires into
// an owner that is gone and no pending call keeps its owner alive. Move-only; an empty handle (made
// by default, moved from, fired or cancelled) cancels nothing.
class DelayedCall {
public:
    DelayedCall() = default;
    DelayedCall(DelayedCall&& other) noexcept;
    DelayedCall& operator=(DelayedCall&& other) noexcept;
    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;
    ~DelayedCall();

    // Drops the call if it has not fired yet. A call that runs on the main thread right now (one
    // cancelled from another thread) finishes.
    void cancel();
    // Whether the call still waits for its deadline.
    bool isPending() const;

private:
    friend class RunLoop;
    using Key = std::pair<double, uint64_t>;
    DelayedCall(std::weak_ptr<RunLoop*> loop, Key key) : m_loop(std::move(loop)), m_key(key) {}

    std::weak_ptr<RunLoop*> m_loop;
    Key m_key{};
};

// The handle of a descriptor watch, kept by whoever watches: while it lives, the callback runs on
// the main run loop whenever the descriptor is readable (also at its end or on an error, which the
// callback finds when it reads). The watch is level-triggered: a callback that leaves data unread
// is called again. Cancel the watch before closing the descriptor. Move-only, like DelayedCall.
class DescriptorWatch {
public:
    DescriptorWatch() = default;
    DescriptorWatch(DescriptorWatch&& other) noexcept;
    DescriptorWatch& operator=(DescriptorWatch&& other) noexcept;
    DescriptorWatch(const DescriptorWatch&) = delete;
    DescriptorWatch& operator=(const DescriptorWatch&) = delete;
    ~DescriptorWatch();

    // Ends the watch; a callback that runs on the main thread right now finishes.
    void cancel();
    bool isActive() const;

private:
    friend class RunLoop;
    DescriptorWatch(std::weak_ptr<RunLoop*> loop, uint64_t id) : m_loop(std::move(loop)), m_id(id) {}

    std::weak_ptr<RunLoop*> m_loop;
    uint64_t m_id = 0;
};

// The main thread's loop: work queued from any thread runs here in order, delayed calls fire
// here when the clock reaches them, and watched descriptors call back here when they turn
// readable. Between them the thread sleeps in one wait on all three.
class RunLoop {
public:
    static RunLoop& main();

    // Queues work after everything already queued (any thread).
    void dispatch(std::function<void()> work);
    // A delayed call on the main run loop (any thread): it fires when the platform clock reaches
    // the deadline, calls with earlier deadlines first and calls with one deadline in the order they
    // were made. It lives as long as the returned handle.
    [[nodiscard]] static DelayedCall after(double seconds, std::function<void()> work);
    // Calls back on the main run loop while the descriptor is readable (any thread), as long as
    // the returned handle lives.
    [[nodiscard]] static DescriptorWatch watchReadable(int fd, std::function<void()> onReadable);

    // Makes the calling thread the main thread; the first run call does it implicitly.
    void bindToCurrentThread();
    bool isMainThread() const;

    // Runs until stop().
    void run();
    void stop();
    // Runs until the predicate holds or the real-time limit passes; returns the predicate.
    bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds realTimeLimit);
    // Runs queued work, due delayed calls and the callbacks of readable descriptors until none is
    // left (does not wait).
    void runUntilIdle();

    std::optional<double> nextTimerDeadline() const;
    // Interrupts a wait so the loop looks at the clock again.
    void wake();
    // Drops queued work and timers (between tests); watches stay with their handles.
    void reset();

private:
    friend class DelayedCall;
    friend class DescriptorWatch;
    using TimerKey = DelayedCall::Key;
    // Queued work with the clock's time when it was queued: a delayed call that fell due before
    // the work was queued runs first, so a steady stream of work cannot hold timers back.
    struct Work {
        double queuedAt;
        std::function<void()> run;
    };

    struct Watch {
        int fd;
        // Shared so that a callback that ends its own watch runs to its end.
        std::shared_ptr<std::function<void()>> onReadable;
        // Its callback is queued: the descriptor is left out of the wait until it has run.
        bool queued = false;
    };

    RunLoop();
    // Runs at most one piece of work; returns whether it ran one.
    bool runOne();
    // Sleeps until work, a stop, a wake, a due timer, a readable descriptor or the limit; with
    // block false, only looks at the descriptors. Returns whether a descriptor's callback was queued.
    bool waitForWork(std::optional<std::chrono::steady_clock::time_point> limit, bool block = true);
    // Makes a sleeping loop look again (lock held).
    void notifyLocked();
    void runWatch(uint64_t id);
    std::shared_ptr<std::function<void()>> takeWatch(uint64_t id);
    bool hasWatch(uint64_t id) const;
    // Takes the delayed call out (not yet fired), for destruction outside the lock.
    std::function<void()> takeTimer(const TimerKey& key);
    bool hasTimer(const TimerKey& key) const;

    mutable std::mutex m_mutex;
    // An eventfd that ends the wait when work comes from elsewhere.
    int m_wakeFd = -1;
    bool m_sleeping = false;
    std::map<uint64_t, Watch> m_watches;
    uint64_t m_watchSequence = 0;
    std::deque<Work> m_queue;
    std::map<TimerKey, std::function<void()>> m_timers;
    uint64_t m_timerSequence = 0;
    std::optional<std::thread::id> m_mainThread;
    bool m_stopRequested = false;
    bool m_woken = false;
    // Handles reach the loop through this, and find nothing once the loop is gone.
    std::shared_ptr<RunLoop*> m_anchor = std::make_shared<RunLoop*>(this);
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
