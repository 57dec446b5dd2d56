#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {
ManualClock& manualClock() { return dynamic_cast<ManualClock&>(Clock::current()); }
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
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "b2", "c"}));
}

TEST(RunLoop, delayedCallsFireInDeadlineOrderUnderTheManualClock) {
    std::vector<std::pair<std::string, double>> fired;
    const double start = Clock::current().now();
    RunLoop::after(15.0, [&] { fired.emplace_back("15", Clock::current().now() - start); });
    RunLoop::after(3.0, [&] {
        fired.emplace_back("3", Clock::current().now() - start);
        RunLoop::after(5.0, [&] { fired.emplace_back("3+5", Clock::current().now() - start); });
    });
    manualClock().advance(2.0);
    EXPECT_TRUE(fired.empty());
    manualClock().advance(14.0);
    ASSERT_EQ(fired.size(), 3u);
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
    EXPECT_FALSE(RunLoop::main().runUntil([&] { return slept.load(); }, 50ms));
    manualClock().advance(3.0);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return backOnMain; }, 5s));
}
