#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SignalWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

TEST(SignalWatch, signalsArriveOnTheMainRunLoopAndStopWhenTheWatchGoes) {
    std::vector<int> received;
    {
        SignalWatch watch({SIGUSR1, SIGUSR2}, [&](int signal) { received.push_back(signal); });
        ASSERT_TRUE(watch.isWatching());
        // Sent to this thread only: the test's other threads never blocked the signals.
        pthread_kill(pthread_self(), SIGUSR1);
        pthread_kill(pthread_self(), SIGUSR2);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return received.size() == 2; }, 5s));
    }
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<int>{SIGUSR1, SIGUSR2}));

    // Still blocked: a signal after the watch waits in vain instead of ending the process.
    pthread_kill(pthread_self(), SIGUSR1);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(received.size(), 2u);
    sigset_t pending;
    sigpending(&pending);
    EXPECT_TRUE(sigismember(&pending, SIGUSR1));
    // Taken here so that the next watch starts with nothing pending.
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    int taken = 0;
    sigwait(&usr1, &taken);
}
