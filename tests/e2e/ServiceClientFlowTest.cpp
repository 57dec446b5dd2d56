// The service client against the real local fleet service, started as its own program on an
// ephemeral port: a login, every page of the vehicle list, a live record, and a session that the
// service has ended.
#include "model/LiveResponse.h"
#include "model/TokenResponse.h"
#include "model/VehiclesResponse.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "service/API.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declares the process environment so posix_spawn can hand the test's own environment to the
// service program.
extern char** environ;

namespace {

// The fleet service running in a process of its own for the length of a test.
class FleetServiceProcess {
public:
    // Starts the service on port 0, so the system chooses a free port, and reads the base URL from
    // the first line the service writes to standard output. If the pipe or the spawn fails,
    // m_baseURL stays empty, and the test's prefix check reports it.
    FleetServiceProcess() {
        std::vector<std::string> arguments = {FLEET_SERVICE_EXECUTABLE, "--port", "0", "--quiet", "--now",
                                              "2026-12-14T10:00:00"};
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, its copy of the read end is
        // closed, and standard error is discarded.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        // The argv pointers point into the strings in arguments, which stay alive past the spawn
        // call.
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        // The parent closes its own write end next, so the child holds the only writer. A service
        // that exits before printing then gives EOF instead of a read that blocks forever.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        m_output = ::fdopen(pipeEnds[0], "r");
        // The first line is the base URL; it ends when the program does, whatever happens.
        if (m_output)
            for (int c = std::fgetc(m_output); c != EOF && c != '\n'; c = std::fgetc(m_output))
                m_baseURL += static_cast<char>(c);
    }

    // Terminates and reaps the child only when the spawn succeeded, then closes the read end of
    // the pipe.
    ~FleetServiceProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_output)
            std::fclose(m_output);
    }

    const std::string& baseURL() const { return m_baseURL; }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
    std::string m_baseURL;
};

// Holds one completion's outcome. done stays false until the completion fills every field at once.
struct Result {
    std::shared_ptr<APIResponse> response;
    ResponseKind kind = ResponseKindUnexpected;
    int64_t status = -1;
    bool done = false;
};

// The returned completion captures result by reference, so result must outlive the request. The
// error argument is ignored.
APICompletion into(Result& result) {
    return [&result](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t status,
                     const platform::ErrorPtr&) {
        result = {response, kind, status, true};
    };
}

// Runs the main run loop until the completion has set done, failing after 10 seconds.
void wait(const Result& result) {
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result.done; }, std::chrono::seconds(10)));
}

TEST(ServiceClientFlow, logsInPagesAllVehiclesReadsALiveRecordAndEndsWithTheServicesSession) {
    FleetServiceProcess service;
    // rfind with position 0 tests for a prefix. An empty or unexpected URL fails here and is
    // printed.
    ASSERT_EQ(service.baseURL().rfind("http://127.0.0.1:", 0), 0u) << service.baseURL();
    // Starts from a reset keychain item and points the client at this service's URL before
    // requests are configured.
    API::keychain().resetKeychainItem();
    API::setAPIBaseURLWithString(service.baseURL());
    API::configureRequest();

    // A wrong password is the login screen's to report.
    Result refused;
    API::postWithPath("/token?grant_type=password",
                      {{"username", "demo"},
                       {"password", "wrong"},
                       {"uid", platform::Device::current().identifierForVendor()}},
                      TokenResponse::modelClass, {400}, into(refused));
    wait(refused);
    EXPECT_EQ(refused.kind, ResponseKindHTTP);
    EXPECT_EQ(refused.status, 400);

    Result login;
    API::postWithPath("/token?grant_type=password",
                      {{"username", "demo"},
                       {"password", "demo"},
                       {"uid", platform::Device::current().identifierForVendor()}},
                      TokenResponse::modelClass, {400}, into(login));
    wait(login);
    ASSERT_EQ(login.kind, ResponseKindOK);
    // dynamic_pointer_cast yields null when the mapped response is not a TokenResponse.
    const auto token = std::dynamic_pointer_cast<TokenResponse>(login.response);
    ASSERT_NE(token, nullptr);
    ASSERT_FALSE(token->token->accessToken().empty());
    API::loginUserWithToken(token->token->accessToken());
    ASSERT_TRUE(API::isLogged());

    // The list screens' paging: ask for the next 20 while the total differs from what is held.
    auto list = VehiclesResponse::initForLoading();
    // pages caps the loop at 10, so a total that never matches cannot spin forever. With 45
    // vehicles the offsets are 0, 20 and 40, the page sizes are 20, 20 and 5, and the loop makes 3
    // passes.
    int pages = 0;
    while (list->total != static_cast<int64_t>(list->vehicles->size()) && pages < 10) {
        Result page;
        API::getWithPath("/vehicles",
                         {{"offset", static_cast<int64_t>(list->vehicles->size())}, {"limit", int64_t{20}}},
                         VehiclesResponse::modelClass, {}, into(page));
        wait(page);
        ++pages;
        // A failed page goes to onError and still counts toward the cap.
        if (page.kind == ResponseKindOK)
            list->nextResult(*std::dynamic_pointer_cast<VehiclesResponse>(page.response));
        else
            list->onError();
    }
    EXPECT_EQ(pages, 3);
    ASSERT_EQ(list->vehicles->size(), 45u);
    EXPECT_EQ(list->total, 45);
    // Counting distinct ids shows whether merging the pages repeated or dropped any vehicle.
    std::set<int64_t> ids;
    for (const auto& vehicle : *list->vehicles)
        ids.insert(vehicle->vehicleId);
    EXPECT_EQ(ids.size(), 45u);

    const auto vehicle = list->vehicles->front();
    Result live;
    API::getWithPath("/live", {{"vehid", vehicle->vehicleId}}, LiveResponse::modelClass, {}, into(live));
    wait(live);
    ASSERT_EQ(live.kind, ResponseKindOK);
    const auto record = std::dynamic_pointer_cast<LiveResponse>(live.response)->live;
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->vehicle(), nullptr);
    EXPECT_EQ(record->vehicle()->vehicleId, vehicle->vehicleId);
    EXPECT_FALSE(record->street.empty());

    // The service ends the session; the next answer is 401, and the client ends it too.
    Result logout;
    // Passing nullptr as the model class means no model is mapped from the logout answer.
    API::postWithPath("/logout", {{"uid", platform::Device::current().identifierForVendor()}}, nullptr, {400},
                      into(logout));
    wait(logout);
    EXPECT_EQ(logout.kind, ResponseKindOK);
    // The same live request as before now ends the client's session on the service's 401.
    Result expired;
    API::getWithPath("/live", {{"vehid", vehicle->vehicleId}}, LiveResponse::modelClass, {}, into(expired));
    wait(expired);
    EXPECT_EQ(expired.kind, ResponseKindHTTP);
    EXPECT_EQ(expired.status, 401);
    EXPECT_FALSE(API::isLogged());
}

} // namespace
