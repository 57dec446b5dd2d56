/*
 * Exercises RunLoop::main() together with dispatchMain, dispatchGlobal,
 * Thread::sleepForTimeInterval, RunLoop::after with its DelayedCall handles, and
 * RunLoop::watchReadable with its DescriptorWatch handles. Delayed calls follow the installed
 * ManualClock and not real time. The tests check results right after manualClock().advance
 * returns, which shows that advancing runs the timers that fell due along with the queued main
 * work. run() blocks until stop(), so tests that use it start a guard thread that stops the loop
 * after five seconds.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {
ManualClock& manualClock() {
    // A dynamic_cast on a reference throws std::bad_cast when the current clock is not a
    // ManualClock, so a run without one fails at once instead of waiting on real time.
    return dynamic_cast<ManualClock&>(Clock::current());
}
} // namespace

TEST(RunLoop, mainQueueRunsInOrderAfterCurrentWork) {
    std::vector<std::string> order;
    dispatchMain([&] {
        order.push_back("a");
        dispatchMain([&] { order.push_back("c"); });
        order.push_back("b");
    });
    dispatchMain([&] { order.push_back("b2"); });
    RunLoop::main().runUntilIdle();
    // "c" was queued from inside a running block, so it goes behind "b2", which was already
    // queued.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "b2", "c"}));
}

TEST(RunLoop, delayedCallsFireInDeadlineOrderUnderTheManualClock) {
    std::vector<std::pair<std::string, double>> fired;
    const double start = Clock::current().now();
    DelayedCall later =
        RunLoop::after(15.0, [&] { fired.emplace_back("15", Clock::current().now() - start); });
    DelayedCall inner;
    DelayedCall sooner = RunLoop::after(3.0, [&] {
        fired.emplace_back("3", Clock::current().now() - start);
        inner = RunLoop::after(5.0, [&] { fired.emplace_back("3+5", Clock::current().now() - start); });
    });
    manualClock().advance(2.0);
    EXPECT_TRUE(fired.empty());
    manualClock().advance(14.0);
    ASSERT_EQ(fired.size(), 3u);
    // Each callback sees now() equal to its own deadline, not 16. The clock therefore steps from
    // deadline to deadline. The call made at 3 and due at 3+5=8 still fires within the same
    // advance, because 8 is not past 16.
    EXPECT_EQ(fired[0], std::make_pair(std::string("3"), 3.0));
    EXPECT_EQ(fired[1], std::make_pair(std::string("3+5"), 8.0));
    EXPECT_EQ(fired[2], std::make_pair(std::string("15"), 15.0));
}

TEST(RunLoop, backgroundSleepWakesWhenTheManualClockPassesItsDeadline) {
    std::atomic<bool> slept{false};
    bool backOnMain = false;
    dispatchGlobal([&] {
        Thread::sleepForTimeInterval(3.0);
        slept = true;
        dispatchMain([&] { backOnMain = Thread::isMainThread(); });
    });
    // Fifty real milliseconds do not end a sleep of 3 seconds on the manual clock.
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return slept.load(); }, 50ms));
    manualClock().advance(3.0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return backOnMain; }, 5s));
}

TEST(RunLoop, delayedCallsWithOneDeadlineFireInTheOrderTheyWereMade) {
    std::vector<int> fired;
    std::vector<DelayedCall> calls;
    for (int i = 0; i < 5; ++i)
        calls.push_back(RunLoop::after(1.0, [&fired, i] { fired.push_back(i); }));
    calls.push_back(RunLoop::after(0.0, [&] { fired.push_back(-1); }));
    manualClock().advance(0.0);
    // The zero-delay call is due at once and runs on advance(0.0), before the five calls due at
    // 1.0.
    EXPECT_EQ(fired, (std::vector<int>{-1}));
    manualClock().advance(1.0);
    // Calls with the same deadline fire in the order they were made.
    EXPECT_EQ(fired, (std::vector<int>{-1, 0, 1, 2, 3, 4}));
}

TEST(RunLoop, delayedCallsWaitForTheClockNotForRealTime) {
    bool fired = false;
    DelayedCall call = RunLoop::after(15.0, [&] { fired = true; });
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return fired; }, 20ms));
    manualClock().advance(14.9);
    EXPECT_FALSE(fired);
    // The deadline is inclusive: reaching exactly 15.0 fires the call.
    manualClock().advance(0.1);
    EXPECT_TRUE(fired);
}

TEST(RunLoop, workFromBackgroundThreadsRunsOnTheMainThreadInTheOrderQueued) {
    std::vector<int> order;
    std::atomic<bool> queued{false};
    DelayedCall call;
    dispatchGlobal([&] {
        for (int i = 0; i < 50; ++i)
            dispatchMain([&order, i] { order.push_back(i); });
        // Handed to the main thread with the work, which reads it only after `queued`.
        call = RunLoop::after(2.0, [&order] { order.push_back(1000); });
        queued = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return queued.load() && order.size() == 50; }, 5s));
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    manualClock().advance(2.0);
    // The delayed call made on the pool thread is due at 2.0 and fires after all fifty queued
    // items.
    EXPECT_EQ(order.back(), 1000);
}

TEST(RunLoop, theBackgroundPoolRunsJobsSideBySide) {
    // Two jobs that each wait for the other finish only when they run at the same time.
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    std::atomic<int> finished{0};
    for (int i = 0; i < 2; ++i) {
        dispatchGlobal([&] {
            bool together = false;
            {
                std::unique_lock lock(mutex);
                ++arrived;
                cv.notify_all();
                // If only one job ever runs, the wait times out after five seconds and returns
                // false, so the test fails rather than hanging.
                together = cv.wait_for(lock, 5s, [&] { return arrived == 2; });
            }
            // The last thing a job touches: the test may end right after it.
            if (together)
                ++finished;
        });
    }
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished.load() == 2; }, 10s));
}

TEST(RunLoop, aDelayedCallFromAnotherThreadWakesAWaitingLoop) {
    std::atomic<bool> fired{false};
    DelayedCall call;
    std::mutex mutex;
    std::condition_variable cv;
    bool running = false, done = false;
    std::thread helper([&] {
        std::unique_lock lock(mutex);
        // The helper waits until the main loop runs a block, so the delayed call is made while
        // run() is already waiting.
        cv.wait(lock, [&] { return running; });
        lock.unlock();
        // Zero delay means the call is due at the current manual time. It must wake the blocked
        // loop without any advance.
        call = RunLoop::after(0.0, [&] {
            fired = true;
            RunLoop::main().stop();
        });
    });
    // Ends a loop that never wakes, so the test fails instead of hanging.
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!cv.wait_for(lock, 5s, [&] { return done; }))
            RunLoop::main().stop();
    });
    dispatchMain([&] {
        std::lock_guard lock(mutex);
        running = true;
        cv.notify_all();
    });
    RunLoop::main().run();
    {
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    }
    helper.join();
    guard.join();
    EXPECT_TRUE(fired.load());
}

TEST(RunLoop, stopEndsRunAndResetDropsWhatWasQueued) {
    std::vector<std::string> order;
    dispatchMain([&] {
        order.push_back("first");
        RunLoop::main().stop();
    });
    dispatchMain([&] { order.push_back("after stop"); });
    RunLoop::main().run();
    // stop() ends run() after the current block, so "after stop" is left on the queue.
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));

    DelayedCall call = RunLoop::after(1.0, [&] { order.push_back("timer"); });
    RunLoop::main().reset();
    manualClock().advance(1.0);
    // reset drops both the timer and the leftover queued block, so neither "timer" nor "after
    // stop" appears.
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    EXPECT_FALSE(RunLoop::main().nextTimerDeadline());
}

TEST(RunLoop, aDeadlineReachedInSeveralStepsFiresDespiteRounding) {
    manualClock().advance(1e6 + 0.1); // a large base time makes the sums inexact
    bool fired = false;
    // The deadline is computed as now plus 0.35, but the clock reaches it as (now+0.175)+0.175.
    // Near 1e6 that sum can land a rounding step below the deadline, and the call must fire
    // anyway.
    DelayedCall call = RunLoop::after(0.35, [&] { fired = true; });
    manualClock().advance(0.175);
    manualClock().advance(0.175);
    EXPECT_TRUE(fired);
}

TEST(RunLoopDelayedCall, cancellingOrDroppingTheHandleDropsTheCallAndWhatItCaptured) {
    struct Case {
        const char* name;
        std::function<void(DelayedCall&)> end;
    };
    // Each way of ending the handle must release the call's captures at once, not at the deadline.
    const Case cases[] = {
        {"cancel", [](DelayedCall& call) { call.cancel(); }},
        {"destroyed", [](DelayedCall& call) { DelayedCall gone = std::move(call); }},
        {"assigned over", [](DelayedCall& call) { call = RunLoop::after(100.0, [] {}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool fired = false;
        auto captured = std::make_shared<int>(1);
        std::weak_ptr<int> watch = captured;
        DelayedCall call = RunLoop::after(2.0, [&fired, captured] { fired = true; });
        // After this reset only the lambda holds the int, so watch expires exactly when the call
        // is released.
        captured.reset();
        EXPECT_TRUE(call.isPending());
        c.end(call);
        EXPECT_TRUE(watch.expired());
        manualClock().advance(2.0);
        EXPECT_FALSE(fired);
        // Cancelling a handle that was moved from, already ended or just assigned is allowed. Here
        // it also drops the 100-second call from the third case, so no timer remains at the end.
        call.cancel();
    }
    EXPECT_FALSE(RunLoop::main().nextTimerDeadline());
}

TEST(RunLoopDelayedCall, aMovedHandleKeepsTheCallAndAFiredOneCancelsNothing) {
    std::vector<std::string> fired;
    DelayedCall first = RunLoop::after(1.0, [&] { fired.push_back("first"); });
    DelayedCall second = RunLoop::after(1.0, [&] { fired.push_back("second"); });
    DelayedCall moved = std::move(first);
    // A moved-from handle is empty, so cancelling it does not touch the call that moved.
    first.cancel();
    EXPECT_FALSE(first.isPending());
    EXPECT_TRUE(moved.isPending());
    manualClock().advance(1.0);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
    // Once the call has fired the handle is no longer pending, and the cancel after it does
    // nothing.
    EXPECT_FALSE(moved.isPending());
    moved.cancel();
    second = DelayedCall();
}

TEST(RunLoopDelayedCall, anOwnerThatGoesTakesItsTimerWithIt) {
    // The shape screens use: the handle is a member, the call holds its owner weakly.
    struct Owner : std::enable_shared_from_this<Owner> {
        int ticks = 0;
        DelayedCall timer;
        void start() {
            // The callback assigns a new call to timer from inside the running one. Advancing 3.0
            // therefore fires at 1, 2 and 3, giving three ticks.
            timer = RunLoop::after(1.0, [weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    ++self->ticks;
                    self->start();
                }
            });
        }
    };
    auto owner = std::make_shared<Owner>();
    owner->start();
    manualClock().advance(3.0);
    EXPECT_EQ(owner->ticks, 3);
    std::weak_ptr<Owner> gone = owner;
    // Destroying the owner destroys its handle, which cancels the fourth tick that was pending.
    owner.reset();
    EXPECT_TRUE(gone.expired());
    EXPECT_FALSE(RunLoop::main().nextTimerDeadline());
}

TEST(RunLoop, aDueTimerDoesNotWaitBehindWorkQueuedAfterItFellDue) {
    // Work that queues itself again and again, as a busy screen or a stream of answers would.
    int runs = 0;
    std::function<void()> busy = [&] {
        if (++runs < 1000)
            dispatchMain(busy);
    };
    int runsWhenFired = -1;
    DelayedCall timer = RunLoop::after(1.0, [&] { runsWhenFired = runs; });
    dispatchMain(busy);
    // Before the advance, one piece of busy work is queued. It runs and queues the next piece, and
    // then the timer, due at 1.0, fires with runs equal to 1. All 1000 pieces have run by the time
    // advance returns.
    manualClock().advance(1.0);
    // The piece queued before the deadline goes first; none of those queued after it.
    EXPECT_EQ(runsWhenFired, 1);
    EXPECT_EQ(runs, 1000);
}

TEST(RunLoop, workQueuedBeforeATimerFellDueRunsBeforeIt) {
    std::vector<std::string> order;
    DelayedCall timer = RunLoop::after(1.0, [&] { order.push_back("timer"); });
    dispatchMain([&] { order.push_back("queued earlier"); });
    manualClock().advance(1.0);
    EXPECT_EQ(order, (std::vector<std::string>{"queued earlier", "timer"}));
}

namespace {
// A pipe whose ends close with the test.
struct Pipe {
    int fds[2] = {-1, -1};
    // A nonblocking read end lets drain stop with -1 once the pipe is empty, instead of blocking.
    Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
    ~Pipe() {
        // closeWriteEnd marks the descriptor as -1, so a test that closed the write end early does
        // not close it twice.
        closeWriteEnd();
        ::close(fds[0]);
    }
    int readEnd() const { return fds[0]; }
    void write(const std::string& text) const {
        EXPECT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    }
    void closeWriteEnd() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    std::string drain() const {
        std::string text;
        char buffer[64];
        // The loop ends on 0 at the end of the stream or on -1 when nothing is left to read.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        return text;
    }
};
} // namespace

TEST(RunLoopDescriptorWatch, aSleepingLoopWakesForAReadableDescriptorAndCallsBackOnTheMainThread) {
    Pipe pipe;
    std::string received;
    bool onMain = false;
    DescriptorWatch watch = RunLoop::watchReadable(pipe.readEnd(), [&] {
        received += pipe.drain();
        onMain = Thread::isMainThread();
        // The callback's own stop is what normally ends run() below.
        RunLoop::main().stop();
    });
    // run() waits with no time-out: only the descriptor can end it (the guard ends a loop that
    // never wakes, so the test fails instead of hanging).
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::thread writer([&] { pipe.write("hello"); });
    std::thread guard([&] {
        std::unique_lock lock(mutex);
        if (!cv.wait_for(lock, 5s, [&] { return done; }))
            RunLoop::main().stop();
    });
    RunLoop::main().run();
    {
        std::lock_guard lock(mutex);
        done = true;
        cv.notify_all();
    }
    writer.join();
    guard.join();
    EXPECT_EQ(received, "hello");
    EXPECT_TRUE(onMain);
}

TEST(RunLoopDescriptorWatch, callsBackUntilTheDataIsReadAndAtTheEndOfTheStream) {
    Pipe pipe;
    std::vector<std::string> reads;
    int calls = 0;
    DescriptorWatch watch = RunLoop::watchReadable(pipe.readEnd(), [&] {
        ++calls;
        // One byte at a time: the rest of the data calls again.
        char c = 0;
        const ssize_t n = ::read(pipe.readEnd(), &c, 1);
        reads.push_back(n > 0 ? std::string(1, c) : n == 0 ? "end" : "none");
    });
    RunLoop::main().runUntilIdle();
    // Nothing has been written yet, so the watch does not call.
    EXPECT_EQ(calls, 0);
    pipe.write("ab");
    RunLoop::main().runUntilIdle();
    // Each call reads one byte, and the byte still unread makes the watch call once more.
    EXPECT_EQ(reads, (std::vector<std::string>{"a", "b"}));
    pipe.closeWriteEnd();
    // After the write end is closed, the watch calls once more, and the read there returns 0.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !reads.empty() && reads.back() == "end"; }, 5s));
    watch.cancel();
}

TEST(RunLoopDescriptorWatch, anEndedWatchCallsNoMoreAndMayEndItselfFromItsCallback) {
    Pipe first, second;
    int firstCalls = 0, secondCalls = 0;
    DescriptorWatch firstWatch = RunLoop::watchReadable(first.readEnd(), [&] { ++firstCalls; });
    DescriptorWatch secondWatch;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watchCaptured = captured;
    secondWatch = RunLoop::watchReadable(second.readEnd(), [&, captured] {
        ++secondCalls;
        secondWatch.cancel();
        // The callback runs to its end with what it captured.
        ++*captured;
    });
    captured.reset();
    // The first watch is cancelled before any data arrives, so its callback never runs.
    firstWatch.cancel();
    EXPECT_FALSE(firstWatch.isActive());
    first.write("x");
    second.write("y");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
    EXPECT_FALSE(secondWatch.isActive());
    // By now the self-cancelled watch has released what its callback captured.
    EXPECT_TRUE(watchCaptured.expired());
    RunLoop::main().runUntilIdle();
    // The "y" byte was never read, so the descriptor stays readable. No second call shows that the
    // cancelled watch is gone.
    EXPECT_EQ(secondCalls, 1);
}

TEST(RunLoopDescriptorWatch, aWatchWaitsAlongsideQueuedWorkAndTimers) {
    Pipe pipe;
    std::vector<std::string> order;
    DescriptorWatch watch =
        RunLoop::watchReadable(pipe.readEnd(), [&] { order.push_back("readable:" + pipe.drain()); });
    DelayedCall timer = RunLoop::after(1.0, [&] { order.push_back("timer"); });
    dispatchMain([&] { order.push_back("work"); });
    pipe.write("z");
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return order.size() == 2; }, 5s));
    manualClock().advance(1.0);
    // Whether the readable callback or the queued work runs first is not fixed, so those two are
    // sorted. The timer stays last because only the advance fires it.
    std::sort(order.begin(), order.end() - 1);
    EXPECT_EQ(order, (std::vector<std::string>{"readable:z", "work", "timer"}));
}
