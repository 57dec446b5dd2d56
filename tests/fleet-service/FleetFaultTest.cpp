/*
 * Drives fault injection through the service's admin endpoints and checks what clients then see.
 * Each test posts faults to /_admin/faults, makes ordinary requests, and inspects status, body,
 * headers or timing. Delaying faults hold answers on a waiting count, which tests poll through the
 * admin listing or m_server->faults() before letting them go. The final test calls
 * fleet::FaultInjector directly to show that a hold let go before its wait begins ends at once.
 */
#include "tests/fleet-service/FleetServiceFixture.h"

#include "fleet-service/FaultInjector.h"
#include "model/LiveResponse.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using FleetFaults = FleetServiceFixture;

// A fault given only a path and a status applies once. The first request gets that status and an
// error envelope with the same code, and the next request gets the real answer.
TEST_F(FleetFaults, aStatusFaultAnswersOnceWithAnErrorEnvelopeThenTheServiceAgain) {
    const std::string bearer = token();
    auto added = admin("POST", "/_admin/faults", {{"path", "/vehicles"}, {"status", 503}});
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 200) << added->body;

    auto faulted = get("/vehicles?limit=20&offset=0", bearer);
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 503);
    EXPECT_EQ(body(faulted)["error"]["code"], 503);
    EXPECT_EQ(get("/vehicles?limit=20&offset=0", bearer)->status, 200);
}

TEST_F(FleetFaults, aRawBodyIsSentAsItIs) {
    const std::string bearer = token();
    struct Case {
        const char* name;
        nlohmann::json fault;
        int status;
        const char* contentType;
    };
    // Without contentType the raw body goes out as application/json, and without status the answer
    // is 200. Each fault is used up by the single request that follows it, so the cases do not
    // carry over into one another.
    const Case cases[] = {
        {"html page",
         {{"body", "<html><body>Gateway</body></html>"}, {"contentType", "text/html"}},
         200,
         "text/html"},
        {"malformed json", {{"body", "{\"total\": 45, \"error\": "}}, 200, "application/json"},
        {"another code",
         {{"body", R"({"total":0,"error":{"code":500,"description":"Down"}})"}},
         200,
         "application/json"},
        {"empty body", {{"body", ""}}, 200, "application/json"},
        {"status and body",
         {{"status", 502}, {"body", "Bad gateway"}, {"contentType", "text/plain"}},
         502,
         "text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fault = c.fault;
        fault["path"] = "/live";
        ASSERT_EQ(admin("POST", "/_admin/faults", fault)->status, 200);
        auto result = get("/live?vehid=1001", bearer);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->body, c.fault["body"].get<std::string>());
        EXPECT_EQ(result->get_header_value("Content-Type"), c.contentType);
    }
}

TEST_F(FleetFaults, aFaultForEveryAnswerLastsUntilCleared) {
    const std::string bearer = token();
    // times 0 makes the fault apply without limit, and path "*" matches every path.
    ASSERT_EQ(admin("POST", "/_admin/faults", {{"path", "*"}, {"status", 500}, {"times", 0}})->status, 200);
    for (const char* target : {"/user?", "/live?vehid=1001", "/user?"})
        EXPECT_EQ(get(target, bearer)->status, 500) << target;
    // Before the login check too.
    EXPECT_EQ(login()->status, 500);

    const auto listed = body(admin("GET", "/_admin/faults"));
    ASSERT_EQ(listed["faults"].size(), 1u);
    EXPECT_EQ(listed["faults"][0]["times"], 0);

    ASSERT_EQ(admin("DELETE", "/_admin/faults")->status, 200);
    // Deleting the whole list ends the fault at once.
    EXPECT_EQ(get("/user?", bearer)->status, 200);
    EXPECT_TRUE(body(admin("GET", "/_admin/faults"))["faults"].empty());
}

TEST_F(FleetFaults, faultsMatchTheirPathMethodAndCount) {
    const std::string bearer = token();
    // The /logout fault matches POST only, so a GET there reaches the service, which answers 405.
    // The /user fault applies twice and then lets requests through, and /vehicles matches neither
    // fault.
    ASSERT_EQ(
        admin("POST", "/_admin/faults", {{"path", "/logout"}, {"method", "POST"}, {"status", 400}})->status,
        200);
    ASSERT_EQ(admin("POST", "/_admin/faults", {{"path", "/user"}, {"status", 403}, {"times", 2}})->status,
              200);

    EXPECT_EQ(get("/vehicles?limit=20&offset=0", bearer)->status, 200);
    EXPECT_EQ(get("/logout", bearer)->status, 405);
    EXPECT_EQ(get("/user?", bearer)->status, 403);
    EXPECT_EQ(get("/user?", bearer)->status, 403);
    EXPECT_EQ(get("/user?", bearer)->status, 200);
    auto logout = m_client->Post("/logout", httplib::Headers{{"Authorization", "Bearer " + bearer}}, "uid=U",
                                 "application/x-www-form-urlencoded");
    EXPECT_EQ(logout->status, 400);
    // The faulted logout never reached the service, so the session still stands.
    EXPECT_EQ(get("/user?", bearer)->status, 200);
}

// errorCode and errorDescription keep status 200 and the real live record but set the error
// envelope, so the mapped response is not valid.
TEST_F(FleetFaults, anErrorCodeKeepsTheRealAnswerButMakesItInvalid) {
    const std::string bearer = token();
    ASSERT_EQ(admin("POST", "/_admin/faults",
                    {{"path", "/live"}, {"errorCode", 401}, {"errorDescription", "Session expired"}})
                  ->status,
              200);
    auto result = get("/live?vehid=1001", bearer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    const auto mapped = LiveResponse::fromJSONString(result->body);
    ASSERT_TRUE(mapped) << result->body;
    ASSERT_TRUE(mapped.record->live);
    EXPECT_EQ(mapped.record->error->code, 401);
    EXPECT_EQ(mapped.record->error->message, "Session expired");
    EXPECT_FALSE(mapped.record->isValidResponse());
}

// Three ways of closing mid-answer are tried: by default, after no bytes, and after more bytes
// than the body holds. None may deliver the whole body. Each cut request uses its own client, so
// m_client's connection still serves the whole answer checked next.
TEST_F(FleetFaults, closingMidAnswerCutsTheBodyShortAndTheNextAnswerIsWhole) {
    const std::string bearer = token();
    const std::string whole = get("/vehicles?limit=20&offset=0", bearer)->body;
    for (const nlohmann::json& fault :
         {nlohmann::json{{"path", "/vehicles"}, {"close", true}},
          nlohmann::json{{"path", "/vehicles"}, {"close", true}, {"closeAfterBytes", 0}},
          nlohmann::json{{"path", "/vehicles"}, {"close", true}, {"closeAfterBytes", 1000000}}}) {
        SCOPED_TRACE(fault.dump());
        ASSERT_EQ(admin("POST", "/_admin/faults", fault)->status, 200);
        auto cut = newClient()->Get("/vehicles?limit=20&offset=0",
                                    httplib::Headers{{"Authorization", "Bearer " + bearer}});
        EXPECT_FALSE(cut && cut->body == whole);
        EXPECT_EQ(get("/vehicles?limit=20&offset=0", bearer)->body, whole);
    }
}

TEST_F(FleetFaults, aDelayedAnswerWaitsAndClearingLetsItGo) {
    const std::string bearer = token();
    // A short delay runs out by itself.
    ASSERT_EQ(admin("POST", "/_admin/faults", {{"path", "/user"}, {"delayMs", 1}})->status, 200);
    EXPECT_EQ(get("/user?", bearer)->status, 200);

    // A ten-minute delay would outlast the test, so the request runs on its own thread and client.
    // The test waits up to 5 s for the listing to show it held, and clearing the faults lets it
    // finish with 200.
    ASSERT_EQ(admin("POST", "/_admin/faults", {{"path", "/user"}, {"delayMs", 600000}})->status, 200);
    int status = 0;
    std::thread waiting([&] {
        auto result = newClient()->Get("/user?", httplib::Headers{{"Authorization", "Bearer " + bearer}});
        status = result ? result->status : -1;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (body(admin("GET", "/_admin/faults"))["waiting"] != 1 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(body(admin("GET", "/_admin/faults"))["waiting"], 1);

    ASSERT_EQ(admin("DELETE", "/_admin/faults")->status, 200);
    // join orders the thread's write of status before the read below.
    waiting.join();
    EXPECT_EQ(status, 200);
}

// Two held answers let go one at a time, the later one first; the other stays held.
TEST_F(FleetFaults, releasingOneFaultLetsOnlyItsAnswersGo) {
    const std::string bearer = token();
    // The first request takes the first fault. The second fault is added only once that hold is
    // counted, so the second request, finding the first fault used up, takes the second. Both
    // waits share one 5 s deadline.
    const auto first = body(admin("POST", "/_admin/faults", {{"path", "/user"}, {"delayMs", 600000}}))["id"];
    std::atomic<int> firstStatus{0};
    std::thread firstRequest([&] {
        auto result = newClient()->Get("/user?", httplib::Headers{{"Authorization", "Bearer " + bearer}});
        firstStatus = result ? result->status : -1;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_server->faults().waiting() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    const auto second = body(admin("POST", "/_admin/faults", {{"path", "/user"}, {"delayMs", 600000}}))["id"];
    std::atomic<int> secondStatus{0};
    std::thread secondRequest([&] {
        auto result = newClient()->Get("/user?", httplib::Headers{{"Authorization", "Bearer " + bearer}});
        secondStatus = result ? result->status : -1;
    });
    while (m_server->faults().waiting() != 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(m_server->faults().waiting(), 2);

    ASSERT_EQ(admin("DELETE", "/_admin/faults/" + std::to_string(second.get<int64_t>()))->status, 200);
    secondRequest.join();
    EXPECT_EQ(secondStatus, 200);
    // firstStatus still 0 shows that the first request is still held.
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(m_server->faults().waiting(), 1);

    // A fault that holds nothing and is no longer in force, and a malformed id.
    EXPECT_EQ(admin("DELETE", "/_admin/faults/" + std::to_string(second.get<int64_t>()))->status, 404);
    EXPECT_EQ(admin("DELETE", "/_admin/faults/x1")->status, 400);

    // Releasing the first fault by its id lets its held request end with the real answer.
    ASSERT_EQ(admin("DELETE", "/_admin/faults/" + std::to_string(first.get<int64_t>()))->status, 200);
    firstRequest.join();
    EXPECT_EQ(firstStatus, 200);

    // A fault still in force is removed, so the next answer is not held.
    const auto unused = body(admin("POST", "/_admin/faults", {{"path", "/user"}, {"delayMs", 600000}}))["id"];
    ASSERT_EQ(admin("DELETE", "/_admin/faults/" + std::to_string(unused.get<int64_t>()))->status, 200);
    EXPECT_EQ(get("/user?", bearer)->status, 200);
}

TEST_F(FleetFaults, stoppingTheServiceLetsDelayedAnswersGo) {
    const std::string bearer = token();
    ASSERT_EQ(admin("POST", "/_admin/faults", {{"path", "/user"}, {"delayMs", 600000}})->status, 200);
    // The held request has its own client and a copy of the port. m_client is dropped before
    // stop(), which must let the held answer go so that join returns; that return is the test's
    // only check.
    std::thread waiting([&, port = m_server->port()] {
        httplib::Client client("127.0.0.1", port);
        client.Get("/user?", httplib::Headers{{"Authorization", "Bearer " + bearer}});
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (m_server->faults().waiting() != 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    m_client.reset();
    m_server->stop();
    waiting.join();
}

TEST_F(FleetFaults, malformedFaultsAreRefused) {
    // These must all be refused: an array instead of an object, no path, a path without a leading
    // slash, status 99, a status given as a string, negative delayMs, times or closeAfterBytes,
    // and errorCode combined with status.
    const nlohmann::json faults[] = {
        nlohmann::json::array(),
        {{"status", 500}},
        {{"path", "live"}},
        {{"path", "/live"}, {"status", 99}},
        {{"path", "/live"}, {"status", "500"}},
        {{"path", "/live"}, {"delayMs", -1}},
        {{"path", "/live"}, {"times", -1}},
        {{"path", "/live"}, {"closeAfterBytes", -5}},
        {{"path", "/live"}, {"errorCode", 500}, {"status", 200}},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.dump());
        auto result = admin("POST", "/_admin/faults", fault);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        // Each refusal is a 400 whose JSON has a problem key. A body that is not JSON is refused
        // too, and afterwards the list must still be empty.
        EXPECT_TRUE(body(result).contains("problem"));
    }
    auto notJson = m_client->Post("/_admin/faults", "{path", "application/json");
    EXPECT_EQ(notJson->status, 400);
    EXPECT_TRUE(body(admin("GET", "/_admin/faults"))["faults"].empty());
}

// With admin off, the admin path answers 404 with an error envelope of code 404.
TEST_F(FleetFaults, withoutAdminTheAdminPathsAreUnknown) {
    auto s = settings();
    s.admin = false;
    startServer(s);
    auto result = admin("POST", "/_admin/faults", {{"path", "/live"}, {"status", 500}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(body(result)["error"]["code"], 404);
}

// An answer that took a delaying fault is held from that moment: faults cleared, or its own fault
// let go, before its wait begins still let it go at once, not after the whole delay.
TEST(FleetFaultHolds, anAnswerLetGoBetweenTakingItsFaultAndWaitingIsNotHeld) {
    // Works on a FaultInjector alone: take() marks the answer held, the case lets it go, and only
    // then is wait() called. release(id) must report true for the fault holding the answer. wait()
    // must return false, which the failure message ties to not waiting out the delay, and the
    // waiting count must drop back to 0. With a 10 s delay, a wrong outcome would show as a
    // ten-second stall.
    struct Case {
        const char* name;
        std::function<void(fleet::FaultInjector&, int64_t)> letGo;
    };
    const Case cases[] = {
        {"all cleared", [](fleet::FaultInjector& faults, int64_t) { faults.clear(); }},
        {"its fault released",
         [](fleet::FaultInjector& faults, int64_t id) { EXPECT_TRUE(faults.release(id)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fleet::FaultInjector faults;
        fleet::Fault fault;
        fault.path = "/live";
        fault.delayMs = 10000;
        const int64_t id = faults.add(fault);
        const auto taken = faults.take("GET", "/live");
        ASSERT_TRUE(taken);
        EXPECT_EQ(faults.waiting(), 1);
        c.letGo(faults, id);
        EXPECT_FALSE(faults.wait(*taken)) << "the answer waited out its whole delay";
        EXPECT_EQ(faults.waiting(), 0);
    }
}
