/*
 * Checks NotificationCenter delivery: observers register per name with a handler and a shared_ptr
 * owner, and each post calls the handlers for its name in registration order, with an optional
 * std::any object. Observers can be removed by owner, or by owner and name. The tests pin down
 * behaviour during a post: removals take effect at once, additions wait for the next post,
 * released owners are skipped, and nested posts run inside the handler that made them. The last
 * test drives the centre from several threads.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {
// Only its identity and lifetime matter: the centre is given a shared_ptr to it and must not keep
// it alive.
struct Observer {
    std::string tag;
};
std::shared_ptr<Observer> makeObserver(std::string tag) {
    return std::make_shared<Observer>(Observer{tag});
}
} // namespace

TEST(NotificationCenter, deliversToObserversOfTheNameInRegistrationOrderWithTheObject) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto a = makeObserver("a"), b = makeObserver("b"), other = makeObserver("other");
    center.addObserver(b, "Live", [&](const Notification& n) {
        // The pointer form of any_cast yields null when the notification carries no object, or one
        // of another type, which the handler prints as ?.
        const auto* text = std::any_cast<std::string>(&n.object);
        calls.push_back("b:" + n.name + ":" + (text ? *text : "?"));
    });
    center.addObserver(other, "Date", [&](const Notification&) { calls.push_back("other"); });
    center.addObserver(a, "Live", [&](const Notification& n) {
        calls.push_back(std::string("a:") + (n.object.has_value() ? "object" : "none"));
    });

    center.postNotification("Live", std::string("2026-12-14"));
    center.postNotification("Live");
    // other, registered for Date, is never called, and b comes before a because it registered
    // first.
    EXPECT_EQ(calls, (std::vector<std::string>{"b:Live:2026-12-14", "a:object", "b:Live:?", "a:none"}));
}

TEST(NotificationCenter, removalDuringAPostStopsLaterDeliveryAndAnAdditionWaitsForTheNextPost) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto first = makeObserver("first"), second = makeObserver("second"), late = makeObserver("late");
    center.addObserver(first, "N", [&](const Notification&) {
        calls.push_back("first");
        center.removeObserver(second.get());
        // This observer is added while the post is running, so it is not called in that same post.
        center.addObserver(late, "N", [&](const Notification&) { calls.push_back("late"); });
    });
    center.addObserver(second, "N", [&](const Notification&) { calls.push_back("second"); });

    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    calls.clear();
    // first must go before the next post; otherwise its handler would run again and repeat its
    // changes.
    center.removeObserver(first.get());
    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(NotificationCenter, removingByNameKeepsTheObserversOtherRegistrations) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto page = makeObserver("page");
    center.addObserver(page, kApplicationDidEnterBackgroundNotification,
                       [&](const Notification&) { calls.push_back("background"); });
    center.addObserver(page, kApplicationWillEnterForegroundNotification,
                       [&](const Notification&) { calls.push_back("foreground"); });
    center.addObserver(page, "Live", [&](const Notification&) { calls.push_back("live"); });

    // Removal with a name drops only that registration; the same owner's background and foreground
    // registrations stay.
    center.removeObserver(page.get(), "Live");
    center.postNotification("Live");
    center.postNotification(kApplicationDidEnterBackgroundNotification);
    center.postNotification(kApplicationWillEnterForegroundNotification);
    EXPECT_EQ(calls, (std::vector<std::string>{"background", "foreground"}));

    center.removeObserver(page.get());
    calls.clear();
    center.postNotification(kApplicationDidEnterBackgroundNotification);
    EXPECT_TRUE(calls.empty());
}

TEST(NotificationCenter, releasedObserversAreNeverCalledEvenWhenReleasedDuringAPost) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto gone = makeObserver("gone");
    auto releaser = makeObserver("releaser");
    auto victim = makeObserver("victim");
    std::weak_ptr<Observer> victimWeak = victim;
    center.addObserver(gone, "N", [&](const Notification&) { calls.push_back("gone"); });
    center.addObserver(releaser, "N", [&](const Notification&) {
        calls.push_back("releaser");
        // Drops the last strong reference to victim while the post is in progress, so the later
        // victim registration must then be skipped.
        victim.reset();
    });
    center.addObserver(victim, "N", [&](const Notification&) { calls.push_back("victim"); });
    // Released before any post, so the centre must skip it rather than call a handler whose owner
    // is gone.
    gone.reset();

    center.postNotification("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"releaser"}));
    EXPECT_TRUE(victimWeak.expired()); // the centre does not keep it alive
}

TEST(NotificationCenter, handlersMayPostAgainAndNestedDeliveryRunsInside) {
    NotificationCenter center;
    std::vector<std::string> calls;
    auto a = makeObserver("a"), b = makeObserver("b");
    center.addObserver(a, "outer", [&](const Notification&) {
        calls.push_back("a outer begin");
        // A post from inside a handler is delivered completely before the handler goes on.
        center.postNotification("inner");
        calls.push_back("a outer end");
    });
    center.addObserver(b, "inner", [&](const Notification&) { calls.push_back("b inner"); });
    center.addObserver(b, "outer", [&](const Notification&) { calls.push_back("b outer"); });

    center.postNotification("outer");
    // b outer runs last because a registered for outer before b did.
    EXPECT_EQ(calls, (std::vector<std::string>{"a outer begin", "b inner", "a outer end", "b outer"}));
}

TEST(NotificationCenter, defaultCenterIsOneForTheProcess) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    auto observer = makeObserver("o");
    int calls = 0;
    NotificationCenter::defaultCenter().addObserver(observer, "DefaultCenterTest",
                                                    [&](const Notification&) { ++calls; });
    NotificationCenter::defaultCenter().postNotification("DefaultCenterTest");
    // The default centre outlives this test, so the observer is removed before calls, captured by
    // reference, goes out of scope; the second post checks that removal.
    NotificationCenter::defaultCenter().removeObserver(observer.get());
    NotificationCenter::defaultCenter().postNotification("DefaultCenterTest");
    EXPECT_EQ(calls, 1);
}

// Posting, registering and releasing from several threads at once stays consistent.
TEST(NotificationCenter, postsFromSeveralThreadsReachTheLivingObservers) {
    NotificationCenter center;
    auto steady = makeObserver("steady");
    std::atomic<int> steadyCalls{0};
    // steady stays registered throughout, so it must see every post from every thread.
    center.addObserver(steady, "N", [&](const Notification&) { ++steadyCalls; });

    constexpr int kThreads = 4;
    constexpr int kPosts = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i) {
                auto transient = makeObserver("transient");
                // Each iteration registers a new observer, posts with the loop counter as object,
                // and removes the observer on odd iterations. On even iterations it is only
                // released when transient goes out of scope, leaving a registration whose owner is
                // gone.
                center.addObserver(transient, "N", [](const Notification&) {});
                center.postNotification("N", i);
                if (i % 2)
                    center.removeObserver(transient.get());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 200 posts makes 800 deliveries to steady, none lost or doubled.
    EXPECT_EQ(steadyCalls.load(), kThreads * kPosts);
}
