// What the HTTP client counts as in flight: an operation from its start, on whichever thread,
// until its callback has run on the main queue, a cancelled one too; and the marks of callers.
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/RequestsInFlight.h"
#include "platform/net/URL.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace platform;

namespace {

std::shared_ptr<HTTPRequestOperation> operationFor(const LocalHttpServer& server, const std::string& path,
                                                   std::shared_ptr<std::atomic<int>> callbacks) {
    auto url = URL::URLWithString(server.baseURL() + path);
    EXPECT_TRUE(url);
    auto operation = std::make_shared<HTTPRequestOperation>(URLRequest(*url));
    // The count still holds the operation while its callback runs.
    operation->setCompletionBlockWithSuccess(
        [callbacks](const std::shared_ptr<HTTPRequestOperation>&, const ResponseObject&) {
            EXPECT_EQ(HTTPRequestOperation::operationsInFlight(), 1u);
            ++*callbacks;
        },
        [callbacks](const std::shared_ptr<HTTPRequestOperation>&, const ErrorPtr&) {
            EXPECT_EQ(HTTPRequestOperation::operationsInFlight(), 1u);
            ++*callbacks;
        });
    return operation;
}

TEST(RequestsInFlight, anOperationCountsFromItsStartUntilItsCallbackHasRunOnTheMainQueue) {
    LocalHttpServer server;
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(HTTPRequestOperation::operationsInFlight(), 0u);
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "answered");
        server.stallPath("/slow");
        auto callbacks = std::make_shared<std::atomic<int>>(0);
        auto operation = operationFor(server, "/slow", callbacks);
        EXPECT_EQ(HTTPRequestOperation::operationsInFlight(), 0u) << "not started yet";
        // Started on another thread: counted once start has returned there.
        std::thread([operation] { operation->start(); }).join();
        EXPECT_EQ(HTTPRequestOperation::operationsInFlight(), 1u);
        ASSERT_TRUE(
            RunLoop::main().runUntil([&] { return server.requestCount() > 0; }, std::chrono::seconds(10)));
        if (cancelled)
            operation->cancel();
        else
            server.releaseStalls();
        // Finished on the network thread, but the callback has not run on the main queue yet.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!operation->isFinished() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_TRUE(operation->isFinished());
        EXPECT_EQ(*callbacks, 0);
        EXPECT_EQ(HTTPRequestOperation::operationsInFlight(), 1u);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return *callbacks == 1; }, std::chrono::seconds(10)));
        EXPECT_EQ(HTTPRequestOperation::operationsInFlight(), 0u);
        EXPECT_EQ(operation->isCancelled(), cancelled);
        server.releaseStalls();
        server.clearRequests();
    }
}

TEST(RequestsInFlight, aMarkCountsUntilItsLastCopyIsGoneOnAnyThread) {
    ASSERT_EQ(RequestsInFlight::count(), 0u);
    auto mark = RequestsInFlight::mark();
    auto other = RequestsInFlight::mark();
    EXPECT_EQ(RequestsInFlight::count(), 2u);
    other.reset();
    EXPECT_EQ(RequestsInFlight::count(), 1u);
    std::thread([copy = mark]() mutable { copy.reset(); }).join();
    EXPECT_EQ(RequestsInFlight::count(), 1u);
    std::thread([moved = std::move(mark)]() mutable { moved.reset(); }).join();
    EXPECT_EQ(RequestsInFlight::count(), 0u);
}

} // namespace
