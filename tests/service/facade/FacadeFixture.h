#pragma once

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "service/API.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/QuietFork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

// Which build of the session operations the test binary links: the app's or the widget's.
#ifndef VELMORO_TEST_APP_BUILD
#error "VELMORO_TEST_APP_BUILD must be 1 (the app's session build) or 0 (the widget's)"
#endif
inline constexpr bool kAppBuild = VELMORO_TEST_APP_BUILD != 0;

// What the user of the deliverable sees of the service client: the messages shown and the times
// the application was asked to choose its main or login screen (with the session state then).
namespace probe {
void install();
void reset();
std::vector<std::string> messages();
struct ScreenChoice {
    bool loggedIn;
    size_t messagesBefore;
};
std::vector<ScreenChoice> screenChoices();
} // namespace probe

// What one request's completion received, and when and where it ran.
struct Answer {
    std::shared_ptr<APIResponse> response;
    ResponseKind kind = ResponseKindOK;
    int64_t status = -1;
    platform::ErrorPtr error;
    int calls = 0;
    bool calledOffMainThread = false;
    // Seen when the completion ran.
    size_t messagesBefore = 0;
    size_t screenChoicesBefore = 0;
    bool loggedIn = false;
};

// A local service, the client pointed at it, no session, no widget vehicle, a reachable network.
class FacadeTest : public ::testing::Test {
protected:
    using Reachability = platform::NetworkReachabilityManager::Status;

    void SetUp() override {
        probe::install();
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::ReachableViaWiFi);
        API::keychain().resetKeychainItem();
        APIHTTPClient::requestHeaders().removeAllObjects();
        appGroup().removeObjectForKey(kWidgetVehicleKey);
        API::setAPIBaseURLWithString(server.baseURL());
        API::configureRequest();
        probe::reset();
        platform::Log::clearCapture();
    }

    void TearDown() override {
        platform::RunLoop::main().runUntilIdle();
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(std::nullopt);
    }

    static platform::UserDefaults& appGroup() {
        static platform::UserDefaults defaults(VELMORO_APP_GROUP);
        return defaults;
    }

    // A session as the login screen starts it, without what the start showed.
    void logIn(const std::string& token) {
        API::loginUserWithToken(token);
        platform::RunLoop::main().runUntilIdle();
        probe::reset();
    }

    static APICompletion recordInto(const std::shared_ptr<Answer>& answer) {
        return [answer](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t status,
                        const platform::ErrorPtr& error) {
            ++answer->calls;
            answer->calledOffMainThread |= !platform::Thread::isMainThread();
            answer->response = response;
            answer->kind = kind;
            answer->status = status;
            answer->error = error;
            answer->messagesBefore = probe::messages().size();
            answer->screenChoicesBefore = probe::screenChoices().size();
            answer->loggedIn = API::isLogged();
        };
    }

    // Runs the main loop until the completion has run, then drains it so a second call would show.
    static void waitFor(const std::shared_ptr<Answer>& answer) {
        ASSERT_TRUE(
            platform::RunLoop::main().runUntil([&] { return answer->calls > 0; }, std::chrono::seconds(5)));
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(answer->calls, 1);
        EXPECT_FALSE(answer->calledOffMainThread);
    }

    std::shared_ptr<Answer> get(const std::string& path, ModelClass modelClass,
                                const API::ErrorCodes& errorCodes = {}) {
        auto answer = std::make_shared<Answer>();
        API::getWithPath(path, API::Parameters{}, modelClass, errorCodes, recordInto(answer));
        waitFor(answer);
        return answer;
    }

    void waitForRequests(size_t count) {
        ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return server.requestCount() >= count; },
                                                       std::chrono::seconds(5)));
    }

    std::vector<LocalHttpServer::Request> requestsTo(const std::string& path) const {
        std::vector<LocalHttpServer::Request> found;
        for (auto& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    static bool logContains(const std::string& text) {
        for (const auto& line : platform::Log::capturedLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    LocalHttpServer server;
};

// Runs the body in a child process (a second program sharing the data root) and gives its exit
// status: 0 when the body returned true.
inline int inChildProcess(const std::function<bool()>& body) {
    platform::RunLoop::main().runUntilIdle();
    const pid_t pid = quietFork();
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Answers of the service used across the tests.
namespace answers {
inline const char* liveRecord() {
    return R"({"datetime":"2026-12-14 10:00:00","vehicles":{"vehicleId":12,"name":"Van","registration":"ZG-1",)"
           R"("mapLineColor":"#f80","icon":"car"},"active":"1","speed":"54","powerSupply":"12.6",)"
           R"("powerSupplyType":"V","sig":"4","direction":"90","fuel":"40","fuelType":"l","rpm":"2100",)"
           R"("odometer":"120000","led":{"z1":"#f00","z3":"#0f0","z4":"#00f","z6":"#fff","z8":"#000",)"
           R"("z14":"#f80","z23":"#888","z28":"#123","z33":"#abc"},"street":"Main Street","temp":"21",)"
           R"("location":{"lat":"45.81","lon":"15.98"}})";
}
inline std::string live(int64_t code = 200, const std::string& description = "OK") {
    return R"({"total":1,"error":{"code":)" + std::to_string(code) + R"(,"description":")" + description +
           R"("},"live":)" + liveRecord() + "}";
}
} // namespace answers
