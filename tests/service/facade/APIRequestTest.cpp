/*
 * Tests the API facade against the fixture's local HTTP server. It checks how each verb builds the
 * method, target, body and logged URL, which base URL is used, and how each service answer becomes
 * a response kind, status, envelope, error, session state and user message. Completions are
 * captured with recordInto and awaited with waitFor, and probe records the messages and screen
 * choices the app shows. The later tests call handleCompletionWithJSON directly to feed in
 * outcomes without a network round trip, including a missing completion and calls from another
 * thread.
 */
#include "tests/service/facade/FacadeFixture.h"

#include "model/APIError.h"
#include "model/LiveResponse.h"
#include "platform/json/JSONDocument.h"
#include "platform/json/JSONModel.h"
#include "platform/net/URL.h"

#include <thread>

namespace {

using Response = LocalHttpServer::Response;

// These are the user-facing texts per outcome. They are expected in probe::messages only when
// kAppBuild is set.
const char* const kInvalidData = "The data returned by the server is incorrect, please try again";
const char* const kExpired = "Your session has expired, you will be logged out";
const char* const kUnexpected = "An unexpected error occurred, please try again";
const char* const kConnection =
    "The call ended with an error, please check the status of your Internet connection";

using APIRequests = FacadeTest;

TEST_F(APIRequests, everyVerbJoinsBaseURLAndPathAndSendsWhatItShould) {
    const auto body = APIError::initWithCode(7, "seven");
    const std::string bodyJSON = R"({"code":7,"description":"seven"})";
    struct Case {
        const char* name;
        std::function<void(APICompletion)> call;
        const char* method;
        const char* target;
        std::string body;
        const char* logged; // the URL's path as the caller gave it
    };
    // The target shows where overloads differ. The overload without parameters sends no query,
    // while an empty Parameters adds a bare "?". `logged` drops any query built from parameters
    // but keeps one written into the path itself.
    const Case cases[] = {
        {"get without parameters",
         [](APICompletion c) { API::getWithPath("/user", nullptr, {}, std::move(c)); }, "GET", "/user", "",
         "/user"},
        {"get with no parameters",
         [](APICompletion c) { API::getWithPath("/user", API::Parameters{}, nullptr, {}, std::move(c)); },
         "GET", "/user?", "", "/user"},
        {"get with parameters",
         [](APICompletion c) {
             // An int64 parameter is rendered in decimal, so "vehid=12".
             API::getWithPath("/live", {{"vehid", int64_t{12}}}, nullptr, {}, std::move(c));
         },
         "GET", "/live?vehid=12", "", "/live"},
        {"get by negative id",
         [](APICompletion c) {
             // Negative ids keep their minus sign in the path: "/vehicles/-7?".
             API::getWithPathAndResourceId("/vehicles", -7, API::Parameters{}, nullptr, {}, std::move(c));
         },
         "GET", "/vehicles/-7?", "", "/vehicles/-7"},
        {"get by name",
         [](APICompletion c) {
             API::getWithPathAndResourceString("/vehicles", "van", {{"limit", int64_t{20}}}, nullptr, {},
                                               std::move(c));
         },
         "GET", "/vehicles/van?limit=20", "", "/vehicles/van"},
        {"post a form keeps the query",
         [](APICompletion c) {
             // The form fields go into the body with keys sorted (password, uid, username), with
             // the blank as %20 and "&" as %26. The path's own query stays in the target.
             API::postWithPath("/token?grant_type=password",
                               {{"username", "demo"}, {"password", "pa ss&"}, {"uid", "U-1"}}, nullptr, {400},
                               std::move(c));
         },
         "POST", "/token?grant_type=password", "password=pa%20ss%26&uid=U-1&username=demo",
         "/token?grant_type=password"},
        {"post a record",
         [&](APICompletion c) { API::postWithPathAndBody("/things", body, nullptr, {}, std::move(c)); },
         "POST", "/things", bodyJSON, "/things"},
        {"put by id",
         [&](APICompletion c) {
             API::putWithPathAndResourceId("/things", 5, body, nullptr, {}, std::move(c));
         },
         "PUT", "/things/5", bodyJSON, "/things/5"},
        {"put by name",
         [&](APICompletion c) {
             API::putWithPathAndResourceString("/things", "five", body, nullptr, {}, std::move(c));
         },
         "PUT", "/things/five", bodyJSON, "/things/five"},
        {"delete by id",
         [](APICompletion c) { API::deleteWithPathAndResourceId("/things", 9, nullptr, {}, std::move(c)); },
         "DELETE", "/things/9", "", "/things/9"},
        {"delete by name",
         [](APICompletion c) {
             API::deleteWithPathAndResourceString("/things", "nine", nullptr, {}, std::move(c));
         },
         "DELETE", "/things/nine", "", "/things/nine"},
        {"any method; a body wins over parameters",
         [&](APICompletion c) {
             // When restWithPath gets both parameters and a body, it sends only the body, and
             // "dropped" appears nowhere in the target.
             API::restWithPath("/things", "PATCH", API::Parameters{{"dropped", "yes"}}, body, std::move(c),
                               nullptr, {});
         },
         "PATCH", "/things", bodyJSON, "/things"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server and log captures are cleared for each case, so the counts and log checks see
        // only this case.
        server.clearRequests();
        platform::Log::clearCapture();
        auto answer = std::make_shared<Answer>();
        c.call(recordInto(answer));
        waitFor(answer);
        EXPECT_EQ(answer->kind, ResponseKindOK);
        ASSERT_EQ(server.requestCount(), 1u);
        const auto request = server.lastRequest();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.body);
        // A bare "Bearer " arrives without its trailing blank, as HTTP trims field values.
        EXPECT_EQ(request.header("Authorization"), "Bearer");
        // The URL is logged, and nothing of what the request carries.
        const auto lines = platform::Log::capturedLines();
        // The logged line is "REQUEST: " followed by the base URL and the `logged` path.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "REQUEST: " + server.baseURL() + c.logged),
                  lines.end());
        // Neither the password, raw or encoded, nor the body's description may appear in the log.
        EXPECT_FALSE(logContains("pa ss") || logContains("pa%20ss") || logContains("seven"));
    }
}

TEST_F(APIRequests, theLastBaseURLSetIsUsed) {
    LocalHttpServer other;
    // The second call replaces the first, so the request reaches only `other`.
    API::setAPIBaseURLWithString(server.baseURL());
    API::setAPIBaseURLWithString(other.baseURL());
    EXPECT_EQ(API::sharedInstance().baseURLString(), other.baseURL());
    get("/user", nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(other.requestCount(), 1u);
}

// One answer of the service and what the caller and the user get from it.
struct HandlingCase {
    const char* name;
    Response answer;
    // withModelClass passes LiveResponse::modelClass, and claimed lists the status codes the
    // caller handles itself.
    bool withModelClass;
    API::ErrorCodes claimed;
    // loggedIn means a session exists before the call, and sessionEnds means the answer is
    // expected to end it.
    bool loggedIn;
    ResponseKind kind;
    int64_t status;
    // envelope means the completion receives a mapped LiveResponse.
    bool envelope;
    const char* message; // nullptr: none
    bool sessionEnds;
    // The error the completion gets: nothing, the mapper's, the invalid-envelope one, the transport's.
    enum { None, Mapper, Envelope, Transport } error;
    int64_t envelopeCode;
};

class AnswerHandling : public FacadeTest {
protected:
    void check(const HandlingCase& c) {
        SCOPED_TRACE(c.name);
        // Each case gets a token named after it.
        if (c.loggedIn)
            logIn("tok-" + std::string(c.name));
        // The answer is captured by value so the handler does not depend on the case's lifetime.
        server.setHandler("/live", [answer = c.answer](const LocalHttpServer::Request&) { return answer; });
        const auto answer = get("/live", c.withModelClass ? LiveResponse::modelClass : nullptr, c.claimed);

        EXPECT_EQ(answer->kind, c.kind);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->response != nullptr, c.envelope);
        if (c.envelope) {
            EXPECT_NE(std::dynamic_pointer_cast<LiveResponse>(answer->response), nullptr);
        }
        switch (c.error) {
        case HandlingCase::None:
            EXPECT_EQ(answer->error, nullptr);
            break;
        case HandlingCase::Mapper:
            ASSERT_NE(answer->error, nullptr);
            EXPECT_EQ(answer->error->domain, platform::kJSONModelErrorDomain);
            break;
        case HandlingCase::Envelope:
            ASSERT_NE(answer->error, nullptr);
            // An envelope error has an empty domain and carries the envelope's code and
            // description.
            EXPECT_EQ(answer->error->domain, "");
            EXPECT_EQ(answer->error->code, c.envelopeCode);
            EXPECT_EQ(answer->error->localizedDescription(), "the service says no");
            break;
        case HandlingCase::Transport:
            ASSERT_NE(answer->error, nullptr);
            EXPECT_NE(answer->error->domain, "");
            break;
        }
        // The session survives unless it existed and the case ends it. The state recorded at
        // completion time and the facade's current state must agree.
        EXPECT_EQ(answer->loggedIn, c.loggedIn && !c.sessionEnds);
        EXPECT_EQ(API::isLogged(), c.loggedIn && !c.sessionEnds);

        // The message (only the app shows it) comes before the completion.
        std::vector<std::string> expected;
        if (kAppBuild && c.message)
            expected.push_back(c.message);
        EXPECT_EQ(probe::messages(), expected);
        // messagesBefore counts messages shown before the completion ran. Equality shows that the
        // message comes first.
        EXPECT_EQ(answer->messagesBefore, expected.size());
    }
};

TEST_F(AnswerHandling, eachOutcomeGivesItsKindStatusErrorAndMessage) {
    // An envelope whose error code is 200 but which has no live payload is still treated as an
    // error, with code 200.
    const std::string noLive = R"({"total":1,"error":{"code":200,"description":"the service says no"}})";
    // An error code inside a 2xx envelope gives InvalidData and never ends the session, even code
    // 401. Mapping failures give a mapper error. Without a model class, any 2xx is OK whatever the
    // body. A 401 or 403 with a session ends it even when claimed. Without a session, or for a
    // claimed 400, nothing is shown. An unclaimed 400 or a 500 shows the unexpected message and
    // keeps the session.
    const HandlingCase cases[] = {
        {"good answer",
         Response::json(answers::live()),
         true,
         {},
         false,
         ResponseKindOK,
         200,
         true,
         nullptr,
         false,
         HandlingCase::None,
         0},
        {"error code 500 in a 200 answer",
         Response::json(answers::live(500, "the service says no")),
         true,
         {},
         false,
         ResponseKindInvalidData,
         200,
         false,
         kInvalidData,
         false,
         HandlingCase::Envelope,
         500},
        {"error code 401 in a 200 answer does not end the session",
         Response::json(answers::live(401, "the service says no")),
         true,
         {},
         true,
         ResponseKindInvalidData,
         200,
         false,
         kInvalidData,
         false,
         HandlingCase::Envelope,
         401},
        {"missing optional payload",
         Response::json(noLive),
         true,
         {},
         false,
         ResponseKindInvalidData,
         200,
         false,
         kInvalidData,
         false,
         HandlingCase::Envelope,
         200},
        {"missing required key",
         Response::json(R"({"error":{"code":200,"description":"x"}})"),
         true,
         {},
         false,
         ResponseKindInvalidData,
         200,
         false,
         kInvalidData,
         false,
         HandlingCase::Mapper,
         0},
        {"a JSON list",
         Response::json("[" + answers::live() + "]"),
         true,
         {},
         false,
         ResponseKindInvalidData,
         200,
         false,
         kInvalidData,
         false,
         HandlingCase::Mapper,
         0},
        {"empty body with a model class",
         Response::json(""),
         true,
         {},
         false,
         ResponseKindInvalidData,
         200,
         false,
         kInvalidData,
         false,
         HandlingCase::Mapper,
         0},
        {"empty body without a model class",
         Response::json(""),
         false,
         {},
         false,
         ResponseKindOK,
         200,
         false,
         nullptr,
         false,
         HandlingCase::None,
         0},
        {"any 2xx without a model class",
         Response::text("<html>", "text/html", 201),
         false,
         {},
         false,
         ResponseKindOK,
         201,
         false,
         nullptr,
         false,
         HandlingCase::None,
         0},
        {"a page where JSON was asked for",
         Response::text("<html>", "text/html"),
         true,
         {},
         false,
         ResponseKindHTTP,
         200,
         false,
         kUnexpected,
         false,
         HandlingCase::Transport,
         0},
        {"401 with a session",
         Response::json("{}", 401),
         true,
         {},
         true,
         ResponseKindHTTP,
         401,
         false,
         kExpired,
         true,
         HandlingCase::Transport,
         0},
        {"403 with a session",
         Response::json("{}", 403),
         true,
         {},
         true,
         ResponseKindHTTP,
         403,
         false,
         kExpired,
         true,
         HandlingCase::Transport,
         0},
        {"claimed 401 still ends the session",
         Response::json("{}", 401),
         true,
         {401},
         true,
         ResponseKindHTTP,
         401,
         false,
         kExpired,
         true,
         HandlingCase::Transport,
         0},
        {"401 without a session",
         Response::json("{}", 401),
         true,
         {},
         false,
         ResponseKindHTTP,
         401,
         false,
         nullptr,
         false,
         HandlingCase::Transport,
         0},
        {"403 during a login",
         Response::json("{}", 403),
         true,
         {400},
         false,
         ResponseKindHTTP,
         403,
         false,
         nullptr,
         false,
         HandlingCase::Transport,
         0},
        {"claimed 400",
         Response::json(R"({"error":{"code":400}})", 400),
         true,
         {400},
         false,
         ResponseKindHTTP,
         400,
         false,
         nullptr,
         false,
         HandlingCase::Transport,
         0},
        {"400 nobody claims",
         Response::json("{}", 400),
         true,
         {},
         true,
         ResponseKindHTTP,
         400,
         false,
         kUnexpected,
         false,
         HandlingCase::Transport,
         0},
        {"500",
         Response::json("{}", 500),
         true,
         {400},
         true,
         ResponseKindHTTP,
         500,
         false,
         kUnexpected,
         false,
         HandlingCase::Transport,
         0},
    };
    for (const auto& c : cases) {
        check(c);
        // Between cases the keychain is reset to log out, pending main-queue work from the last
        // case is drained, and recorded messages are cleared.
        API::keychain().resetKeychainItem();
        platform::RunLoop::main().runUntilIdle();
        probe::reset();
    }
}

TEST_F(AnswerHandling, noConnectionGivesKindThreeWithoutStatus) {
    std::string closedBase;
    {
        // The server is destroyed at the end of this scope, so its base URL points at a closed
        // port and connections are refused.
        LocalHttpServer gone;
        closedBase = gone.baseURL();
    }
    API::setAPIBaseURLWithString(closedBase);
    // With reachability forced to NotReachable, the refusal becomes the connection kind with
    // status 0, the session is kept and the connection message is shown.
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::NotReachable);
    logIn("token");

    const auto answer = get("/live", LiveResponse::modelClass);
    EXPECT_EQ(answer->kind, ResponseKindConnection);
    EXPECT_EQ(answer->status, 0);
    EXPECT_EQ(answer->response, nullptr);
    EXPECT_NE(answer->error, nullptr);
    EXPECT_TRUE(API::isLogged());
    EXPECT_EQ(probe::messages(),
              kAppBuild ? std::vector<std::string>{kConnection} : std::vector<std::string>{});

    // Refused by a reachable host: no connection kind, so the unexpected failure.
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::ReachableViaWiFi);
    probe::reset();
    const auto refused = get("/live", LiveResponse::modelClass);
    EXPECT_EQ(refused->kind, ResponseKindUnexpected);
    EXPECT_EQ(refused->status, 0);
    EXPECT_EQ(probe::messages(),
              kAppBuild ? std::vector<std::string>{kUnexpected} : std::vector<std::string>{});
}

TEST_F(AnswerHandling, aSecond401AfterTheSessionEndedShowsNothing) {
    logIn("token");
    server.setHandler("/live", [](const auto&) { return Response::json("{}", 401); });
    // Both requests are held until both have arrived. The first 401 ends the session, and the
    // second finds no session, so there is one message and one screen choice in all.
    server.stallPath("/live");
    auto first = std::make_shared<Answer>();
    auto second = std::make_shared<Answer>();
    API::getWithPath("/live", {{"vehid", int64_t{1}}}, LiveResponse::modelClass, {}, recordInto(first));
    API::getWithPath("/live", {{"vehid", int64_t{2}}}, LiveResponse::modelClass, {}, recordInto(second));
    waitForRequests(2);
    server.releaseStalls();
    waitFor(first);
    waitFor(second);

    for (const auto& answer : {first, second}) {
        EXPECT_EQ(answer->kind, ResponseKindHTTP);
        EXPECT_EQ(answer->status, 401);
        EXPECT_FALSE(answer->loggedIn);
    }
    EXPECT_FALSE(API::isLogged());
    EXPECT_EQ(probe::messages(), kAppBuild ? std::vector<std::string>{kExpired} : std::vector<std::string>{});
    EXPECT_EQ(probe::screenChoices().size(), kAppBuild ? 1u : 0u);
}

TEST_F(AnswerHandling, withoutACompletionNothingHappensEvenFor401) {
    logIn("token");
    const auto url = platform::URL::URLWithString(server.baseURL() + "/live");
    const auto unauthorized =
        std::make_shared<platform::HTTPURLResponse>(*url, 401, platform::HTTPHeaderFields{});
    // With a null completion, no kind leads to a logout, a message or a "/logout" request, even
    // with a 401 response.
    for (auto kind : {ResponseKindHTTP, ResponseKindConnection, ResponseKindUnexpected})
        API::handleCompletionWithJSON(platform::ResponseObject(), kind, unauthorized, nullptr, nullptr,
                                      LiveResponse::modelClass, {});
    // The main run loop is drained so that any queued main-queue work would already have run
    // before the checks.
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(API::isLogged());
    EXPECT_TRUE(probe::messages().empty());
    EXPECT_TRUE(probe::screenChoices().empty());
    EXPECT_TRUE(requestsTo("/logout").empty());
}

TEST_F(AnswerHandling, outcomesHandedInFromAnyThreadReachTheCompletionOnTheMainQueue) {
    logIn("token");
    const auto url = platform::URL::URLWithString(server.baseURL() + "/live");
    const auto ok = std::make_shared<platform::HTTPURLResponse>(*url, 200, platform::HTTPHeaderFields{});
    auto cancelled = std::make_shared<Answer>();
    auto mapped = std::make_shared<Answer>();
    platform::ErrorPtr notJSON;
    // The live answer is parsed up front so that a ready JSON object can be handed in. notJSON
    // receives any parse error.
    const auto answer = platform::JSONDocument::parse(answers::live(), notJSON);
    ASSERT_NE(answer, nullptr);
    // The outcomes are handed in from a background thread, yet both completions are awaited and
    // delivered through the main run loop.
    std::thread background([&] {
        API::handleCompletionWithJSON(platform::ResponseObject(), ResponseKindCancelled, nullptr, nullptr,
                                      recordInto(cancelled), LiveResponse::modelClass, {});
        API::handleCompletionWithJSON(platform::ResponseObject::json(answer), ResponseKindOK, ok, nullptr,
                                      recordInto(mapped), LiveResponse::modelClass, {});
    });
    background.join();
    waitFor(cancelled);
    waitFor(mapped);

    EXPECT_EQ(cancelled->kind, ResponseKindCancelled);
    // A cancelled outcome has status 0, shows no message and keeps the session.
    EXPECT_EQ(cancelled->status, 0);
    EXPECT_EQ(mapped->kind, ResponseKindOK);
    EXPECT_EQ(mapped->status, 200);
    const auto live = std::dynamic_pointer_cast<LiveResponse>(mapped->response);
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->live, nullptr);
    // "Main Street" is the street carried by the fixture's answers::live().
    EXPECT_EQ(live->live->street, "Main Street");
    EXPECT_TRUE(probe::messages().empty());
    EXPECT_TRUE(API::isLogged());
}

} // namespace
