#include "tests/service/transport/TransportFixture.h"

#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/net/OperationQueue.h"
#include "platform/net/URLError.h"

#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

namespace {

using Response = LocalHttpServer::Response;
using Lines = std::vector<std::string>;

// A loopback port on which nothing listens: bound, never listening, so connections are refused.
class RefusingPort {
public:
    RefusingPort() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(m_fd); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

class ResponseKinds : public TransportTest {};

TEST_F(ResponseKinds, answersOfTheServerGiveTheirKinds) {
    struct Case {
        const char* name;
        Response answer;
        bool json;
        ResponseKind kind;
        int64_t status;
        Lines log;          // "BODY" stands for the answer's body
        const char* object; // "json", "data" or "nothing"
    };
    const Case cases[] = {
        {"2xx JSON", Response::json("{\"total\":1}"), true, ResponseKindOK, 200, {}, "json"},
        {"201 JSON list", Response::json("[1,2]", 201), true, ResponseKindOK, 201, {}, "json"},
        {"2xx HTML in JSON mode",
         Response::text("<html>hi</html>", "text/html"),
         true,
         ResponseKindHTTP,
         200,
         {"Kind = HTTP, 200", "BODY, 200"},
         "nothing"},
        {"empty 200 in JSON mode", Response::json(""), true, ResponseKindOK, 200, {}, "nothing"},
        {"undecodable JSON",
         Response::json("{\"total\":"),
         true,
         ResponseKindHTTP,
         200,
         {"Kind = HTTP, 200", "BODY, 200"},
         "nothing"},
        {"2xx HTML without JSON mode",
         Response::text("<p>ok</p>", "text/html"),
         false,
         ResponseKindOK,
         200,
         {},
         "data"},
        {"404 with JSON",
         Response::json("{\"error\":{\"code\":404}}", 404),
         true,
         ResponseKindHTTP,
         404,
         {"Kind = HTTP, 404", "BODY, 404"},
         "json"},
        {"500 with text",
         Response::text("oops", "text/plain", 500),
         true,
         ResponseKindHTTP,
         500,
         {"Kind = HTTP, 500", "BODY, 500"},
         "nothing"},
        {"401 without JSON mode",
         Response::text("denied", "text/plain", 401),
         false,
         ResponseKindHTTP,
         401,
         {"Kind = HTTP, 401", "BODY, 401"},
         "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler("/answer", [answer = c.answer](const LocalHttpServer::Request&) { return answer; });
        platform::Log::clearCapture();
        const auto outcome = send(server.baseURL() + "/answer", "GET", std::nullopt, std::nullopt, c.json);
        EXPECT_EQ(outcome->kind, c.kind);
        EXPECT_EQ(outcome->status(), c.status);
        EXPECT_EQ(outcome->error == nullptr, c.kind == ResponseKindOK);
        Lines expected;
        for (const auto& line : c.log) {
            const auto at = line.find("BODY");
            expected.push_back(
                at == std::string::npos ? line : line.substr(0, at) + c.answer.body + line.substr(at + 4));
        }
        EXPECT_EQ(logLines(), expected);
        const std::string object = c.object;
        EXPECT_EQ(outcome->responseObject.isJSON(), object == "json");
        EXPECT_EQ(outcome->responseObject.isData(), object == "data");
        if (outcome->responseObject.isData()) {
            EXPECT_EQ(outcome->responseObject.dataValue(), c.answer.body);
        }
        if (outcome->responseObject.isJSON()) {
            EXPECT_EQ(outcome->responseObject.jsonValue(), nlohmann::json::parse(c.answer.body));
        }
    }
}

TEST_F(ResponseKinds, aRefusedConnectionIsUnexpectedWhileReachableAndAConnectionFailureOtherwise) {
    const RefusingPort port;
    auto outcome = send(port.url("/live"), "GET", std::nullopt, std::nullopt, true);
    EXPECT_EQ(outcome->kind, ResponseKindUnexpected);
    EXPECT_EQ(outcome->status(), 0);
    ASSERT_NE(outcome->error, nullptr);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorCannotConnectToHost);
    EXPECT_EQ(logLines(),
              (Lines{"Error: Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\"",
                     "(null), 0"}));

    for (auto status : {Reachability::NotReachable, Reachability::Unknown}) {
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(status);
        platform::Log::clearCapture();
        outcome = send(port.url("/live"), "GET", std::nullopt, std::nullopt, true);
        EXPECT_EQ(outcome->kind, ResponseKindConnection);
        EXPECT_EQ(outcome->status(), 0);
        EXPECT_EQ(logLines(), (Lines{"Kind = CONNECTION", "(null), 0"}));
    }
}

TEST_F(ResponseKinds, aServerThatStallsPastTheTimeOutIsAConnectionFailure) {
    server.stallPath("/live");
    APIHTTPClient::setTimeoutInSeconds(1);
    const auto outcome = send(server.baseURL() + "/live", "GET", std::nullopt, std::nullopt, true);
    EXPECT_EQ(outcome->kind, ResponseKindConnection);
    EXPECT_EQ(outcome->status(), 0);
    ASSERT_NE(outcome->error, nullptr);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorTimedOut);
    EXPECT_EQ(logLines(), (Lines{"Kind = TIMEOUT", "(null), 0"}));
}

// A time-out classified before the reachability monitor has reported counts as no connection.
TEST_F(ResponseKinds, aTimeOutBeforeTheFirstReachabilityReportIsNoConnection) {
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::Unknown);
    server.stallPath("/live");
    platform::URLRequest request(*platform::URL::URLWithString(server.baseURL() + "/live"),
                                 platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 0.2);
    auto operation = std::make_shared<platform::HTTPRequestOperation>(request);
    auto outcome = std::make_shared<Outcome>();
    operation->setCompletionBlockWithSuccess(
        nullptr, [completion = recordInto(outcome)](const auto& op, const auto& error) {
            APIHTTPClient::handleError(error, op, completion);
        });
    platform::OperationQueue::mainQueue().addOperation(operation);
    waitFor(outcome);
    EXPECT_EQ(outcome->kind, ResponseKindConnection);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorTimedOut);
    EXPECT_EQ(logLines(), (Lines{"Kind = CONNECTION", "(null), 0"}));
}

TEST_F(ResponseKinds, aCancelledRequestLogsOnlyItsAnswerLine) {
    server.stallPath("/live");
    auto outcome = std::make_shared<Outcome>();
    APIHTTPClient::JSONFromURLWithString(server.baseURL() + "/live", "GET",
                                         APIHTTPClient::Parameters{{"vehid", 1}}, std::nullopt, true,
                                         recordInto(outcome));
    waitForRequests(server, 1);
    platform::OperationQueue::mainQueue().cancelAllOperations();
    waitFor(outcome);
    EXPECT_EQ(outcome->kind, ResponseKindCancelled);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorCancelled);
    EXPECT_EQ(outcome->response, nullptr);
    EXPECT_EQ(logLines(), (Lines{"(null), 0"}));
}

// The answer's text is logged after a failure; values that hold secrets are masked in it.
TEST_F(ResponseKinds, secretsInALoggedAnswerAreMasked) {
    struct Case {
        const char* body;
        const char* logged;
    };
    const Case cases[] = {
        {R"({"total":1,"token":{"access_token":"s3cr3t","token_type":"bearer"},"error":{"code":200,"description":"OK"}})",
         R"({"total":1,"token":{"access_token":"***","token_type":"***"},"error":{"code":200,"description":"OK"}})"},
        {R"({"access_token" : "s3cr3t", "expires_in": 3600, "refresh_token": 12345})",
         R"({"access_token" : "***", "expires_in": 3600, "refresh_token": ***})"},
        {R"({"user":{"name":"Ann","Password":"pw\"x"},"list":[{"secret":null}]})",
         R"({"user":{"name":"Ann","Password":"***"},"list":[{"secret":null}]})"},
        {"access_token=s3cr3t&token_type=bearer&expires_in=3600",
         "access_token=***&token_type=***&expires_in=3600"},
        {"<p>No vehicles here</p>", "<p>No vehicles here</p>"},
        {R"({"message":"login with password=hunter2 failed"})",
         R"({"message":"login with password=*** failed"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        server.setHandler(
            "/token", [&c](const LocalHttpServer::Request&) { return Response::text(c.body, "text/html"); });
        platform::Log::clearCapture();
        const auto outcome = send(server.baseURL() + "/token?grant_type=password", "POST",
                                  APIHTTPClient::Parameters{{"password", "hunter2"}}, std::nullopt, true);
        EXPECT_EQ(outcome->kind, ResponseKindHTTP);
        EXPECT_EQ(logLines(), (Lines{"Kind = HTTP, 200", std::string(c.logged) + ", 200"}));
    }
}

TEST_F(ResponseKinds, theActivityIndicatorShowsWhileARequestRuns) {
    auto& indicator = platform::NetworkActivityIndicatorManager::sharedManager();
    const int before = indicator.activityCount();
    APIHTTPClient::setControlsNetworkIndicator(true);
    server.stallPath("/live");
    auto outcome = std::make_shared<Outcome>();
    APIHTTPClient::JSONFromURLWithString(server.baseURL() + "/live", "GET", std::nullopt, std::nullopt, true,
                                         recordInto(outcome));
    waitForRequests(server, 1);
    EXPECT_EQ(indicator.activityCount(), before + 1);
    EXPECT_TRUE(indicator.isNetworkActivityIndicatorVisible());
    APIHTTPClient::setControlsNetworkIndicator(false);
    EXPECT_FALSE(indicator.isNetworkActivityIndicatorVisible());
    APIHTTPClient::setControlsNetworkIndicator(true);

    server.releaseStalls();
    waitFor(outcome);
    EXPECT_EQ(outcome->kind, ResponseKindOK);
    EXPECT_EQ(indicator.activityCount(), before);
    if (before == 0) {
        EXPECT_FALSE(indicator.isNetworkActivityIndicatorVisible());
    }
}

} // namespace
