/*
 * A gtest fixture that drives the API HTTP client against a local server and records what each
 * completion reports. SetUp resets the client's static settings, forces the reachability status to
 * Wi-Fi and clears the captured log; TearDown resets the settings again and ends the override.
 * Tests call send(), or runClassified() for a bare request operation. Both record into a shared
 * Outcome and spin the main run loop until the completion has fired, then check that it fired
 * exactly once and only on the main thread.
 */
#pragma once

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/OperationQueue.h"
#include "service/APIHTTPClient.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// What one request's completion reported, and how often and where it was called.
struct Outcome {
    platform::ResponseObject responseObject;
    ResponseKind kind = ResponseKindOK;
    std::shared_ptr<const platform::HTTPURLResponse> response;
    platform::ErrorPtr error;
    // Incremented on each completion call; waitFor expects exactly one.
    int calls = 0;
    // Combined with |=, so a single off-main call stays recorded even if later calls are on the
    // main thread.
    bool calledOffMainThread = false;

    // Zero when no HTTP response arrived, such as after a connection failure.
    int64_t status() const { return response ? response->statusCode() : 0; }
};

// A local server, settings back at their defaults, a reachable network and an empty log.
class TransportTest : public ::testing::Test {
protected:
    using Reachability = platform::NetworkReachabilityManager::Status;

    // The client settings are static and shared by every test, so they are reset before the
    // reachability override and again in TearDown.
    void SetUp() override {
        resetTransport();
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::ReachableViaWiFi);
        platform::Log::clearCapture();
    }

    void TearDown() override {
        resetTransport();
        // nullopt removes the forced status and gives back the manager's own reachability.
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(std::nullopt);
    }

    static void resetTransport() {
        APIHTTPClient::requestHeaders().removeAllObjects();
        APIHTTPClient::setRequestContentType(APIHTTPClient::kAutomaticContentType);
        APIHTTPClient::setTimeoutInSeconds(APIHTTPClient::kDefaultTimeoutInSeconds);
        APIHTTPClient::setControlsNetworkIndicator(false);
        platform::HTTPRequestOperation::setResourceTimeoutInterval(0);
    }

    static APIHTTPClient::Completion recordInto(const std::shared_ptr<Outcome>& outcome) {
        // The lambda holds its own shared_ptr to the Outcome, so the record stays alive even if
        // the completion runs after the caller has dropped its copy.
        return [outcome](const platform::ResponseObject& object, ResponseKind kind,
                         const std::shared_ptr<const platform::HTTPURLResponse>& response,
                         const platform::ErrorPtr& error) {
            ++outcome->calls;
            outcome->calledOffMainThread |= !platform::Thread::isMainThread();
            outcome->responseObject = object;
            outcome->kind = kind;
            outcome->response = response;
            outcome->error = error;
        };
    }

    // Runs the main loop until the completion has run, then drains the loop so that a second call
    // would show.
    static void waitFor(const std::shared_ptr<Outcome>& outcome) {
        ASSERT_TRUE(
            platform::RunLoop::main().runUntil([&] { return outcome->calls > 0; }, std::chrono::seconds(5)));
        // Draining the loop lets a duplicate completion that was already queued run, so the check
        // for one call can catch it.
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_FALSE(outcome->calledOffMainThread);
    }

    std::shared_ptr<Outcome> send(const std::string& url, const std::string& method,
                                  const std::optional<APIHTTPClient::Parameters>& params,
                                  const std::optional<std::string>& body, bool jsonResponse,
                                  const std::optional<APIHTTPClient::Headers>& headers = std::nullopt) {
        auto outcome = std::make_shared<Outcome>();
        // The client takes the headers before the JSON flag, which is a different order from
        // send's own parameters.
        APIHTTPClient::JSONFromURLWithString(url, method, params, body, headers, jsonResponse,
                                             recordInto(outcome));
        waitFor(outcome);
        return outcome;
    }

    // Runs one request operation of the HTTP client itself, its failure classified as the
    // transport does it, until its completion has run; the operation is kept for what it holds.
    static std::shared_ptr<platform::HTTPRequestOperation>
    runClassified(const platform::URLRequest& request, const std::shared_ptr<Outcome>& outcome) {
        auto operation = std::make_shared<platform::HTTPRequestOperation>(request);
        // No success block is given; the failure block sends the error through the client's
        // handleError, which reports to the recording completion.
        operation->setCompletionBlockWithSuccess(
            nullptr, [completion = recordInto(outcome)](const auto& op, const auto& error) {
                APIHTTPClient::handleError(error, op, completion);
            });
        // Queued on the main queue so the completion runs on the main thread, which waitFor
        // requires.
        platform::OperationQueue::mainQueue().addOperation(operation);
        waitFor(outcome);
        return operation;
    }

    static void waitForRequests(const LocalHttpServer& server, size_t count) {
        // Uses >= so requests beyond the expected count do not make the wait fail.
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return server.requestCount() >= count; },
                                                       std::chrono::seconds(5)));
    }

    static std::vector<std::string> logLines() { return platform::Log::capturedLines(); }

    // Built with each test's fixture, so each test gets its own port and an empty request log.
    LocalHttpServer server;
};
