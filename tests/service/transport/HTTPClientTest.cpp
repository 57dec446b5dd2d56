/*
 * Runs HTTP request operations against the local test server and checks what each delivers:
 * serializer choices, header fields, kept-alive connections, redirects, transfer errors, length
 * limits, cancellation, reachability and URL parsing. operation() builds a request and attaches
 * callbacks that fill a Finished record, stored in m_finished under the operation's address. run()
 * queues the operation on the main queue, spins the main run loop until a callback fires, and
 * checks that exactly one ran, on the main thread. An operation must come from operation() before
 * it goes to run(), since run() looks its record up with at().
 */
#include "tests/service/transport/TransportFixture.h"

#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/OperationQueue.h"
#include "platform/net/URLError.h"

#include <nlohmann/json.hpp>

namespace {

using Response = LocalHttpServer::Response;
using platform::HTTPRequestOperation;

// What an operation's callbacks saw.
struct Finished {
    // run() requires these two counts to add up to exactly 1, so a duplicate or missing callback
    // fails the test.
    int successes = 0;
    int failures = 0;
    // OR-ed in by both callbacks, so a single call off the main thread keeps this true for good.
    bool offMainThread = false;
    platform::ResponseObject object;
    platform::ErrorPtr error;
};

class HTTPClient : public TransportTest {
protected:
    std::shared_ptr<HTTPRequestOperation>
    operation(const std::string& url, bool json = false,
              double timeout = platform::URLRequest::kDefaultTimeoutInterval) {
        auto parsed = platform::URL::URLWithString(url);
        EXPECT_TRUE(parsed.has_value()) << url;
        // The cache policy ignores local cached data, so every request reaches the server and its
        // request counts stay exact.
        platform::URLRequest request(*parsed, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                                     timeout);
        auto op = std::make_shared<HTTPRequestOperation>(request);
        // Without this the default serializer hands back the raw body as data, as the "raw" cases
        // expect.
        if (json)
            op->setResponseSerializer(platform::JSONResponseSerializer::serializer());
        // Shared by both callbacks and the map, so the record outlives the callbacks and run() can
        // read it after they fire.
        auto finished = std::make_shared<Finished>();
        m_finished[op.get()] = finished;
        op->setCompletionBlockWithSuccess(
            [finished](const auto&, const platform::ResponseObject& object) {
                ++finished->successes;
                finished->offMainThread |= !platform::Thread::isMainThread();
                finished->object = object;
            },
            [finished](const auto&, const platform::ErrorPtr& error) {
                ++finished->failures;
                finished->offMainThread |= !platform::Thread::isMainThread();
                finished->error = error;
            });
        return op;
    }

    // Runs the operation to its end; exactly one callback must have run, on the main thread.
    std::shared_ptr<Finished> run(const std::shared_ptr<HTTPRequestOperation>& op, bool start = true) {
        // Callers pass start = false for an operation they have already added to the queue, as the
        // cancellation test does.
        if (start)
            platform::OperationQueue::mainQueue().addOperation(op);
        auto finished = m_finished.at(op.get());
        // The five-second bound turns a callback that never comes into a failed expectation
        // instead of a hang.
        EXPECT_TRUE(platform::RunLoop::main().runUntil(
            [&] { return finished->successes + finished->failures > 0; }, std::chrono::seconds(5)));
        // Draining the loop after the first callback gives a second callback the chance to run, so
        // the count check below would catch it.
        platform::RunLoop::main().runUntilIdle();
        EXPECT_EQ(finished->successes + finished->failures, 1);
        EXPECT_FALSE(finished->offMainThread);
        EXPECT_TRUE(op->isFinished());
        return finished;
    }

    // Entries are never removed, so each record lives as long as the fixture.
    std::map<const HTTPRequestOperation*, std::shared_ptr<Finished>> m_finished;
};

TEST_F(HTTPClient, serializersAcceptExactlyWhatTheyShould) {
    struct Case {
        const char* name;
        bool json;
        Response answer;
        // When nonzero, this is the code expected in op->error(), and the failure callback must be
        // the one that ran.
        int64_t errorCode;  // 0: success
        const char* object; // "json", "data" or "nothing"
    };
    // The error and the object are independent: a 500 still yields its decoded JSON, a raw 404
    // keeps its bytes, and an empty body gives no object and no error whatever its type.
    const Case cases[] = {
        {"raw: any type", false, Response::text("<p>", "text/html"), 0, "data"},
        {"raw: no type at all", false, Response::text("bytes", ""), 0, "data"},
        {"raw: empty 204", false, Response::text("", "text/plain", 204), 0, "nothing"},
        {"raw: 404 keeps the body", false, Response::text("gone", "text/plain", 404),
         platform::kURLErrorBadServerResponse, "data"},
        {"json: application/json", true, Response::json("{\"a\":1}"), 0, "json"},
        {"json: with a charset", true, Response::text("[1]", "application/json; charset=utf-8"), 0, "json"},
        {"json: text/json", true, Response::text("[1]", "text/json"), 0, "json"},
        {"json: text/javascript", true, Response::text("{}", "text/javascript"), 0, "json"},
        {"json: HTML refused", true, Response::text("<p>", "text/html"),
         platform::kURLErrorCannotDecodeContentData, "nothing"},
        {"json: empty body of any type", true, Response::text("", "text/html"), 0, "nothing"},
        {"json: undecodable", true, Response::json("{\"a\":"), platform::kPropertyListReadCorruptError,
         "nothing"},
        {"json: a bare number is no object", true, Response::json("42"),
         platform::kPropertyListReadCorruptError, "nothing"},
        {"json: invalid UTF-8", true, Response::json("{\"a\":\"\xC3\x28\"}"),
         platform::kPropertyListReadCorruptError, "nothing"},
        {"json: nesting too deep", true, Response::json(std::string(600, '[') + std::string(600, ']')),
         platform::kPropertyListReadCorruptError, "nothing"},
        {"json: 500 still decodes its body", true, Response::json("{\"e\":1}", 500),
         platform::kURLErrorBadServerResponse, "json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is copied into the handler, so each iteration's handler holds its own answer.
        server.setHandler("/x", [answer = c.answer](const LocalHttpServer::Request&) { return answer; });
        auto op = operation(server.baseURL() + "/x", c.json);
        const auto finished = run(op);
        EXPECT_EQ(finished->successes, c.errorCode == 0 ? 1 : 0);
        // A missing error counts as code 0, which matches the success cases.
        EXPECT_EQ(op->error() ? op->error()->code : 0, c.errorCode);
        ASSERT_NE(op->response(), nullptr);
        EXPECT_EQ(op->response()->statusCode(), c.answer.status);
        // The raw body stays available even when the serializer refused it or the status counted
        // as a failure.
        EXPECT_EQ(op->responseData(), c.answer.body);
        const std::string object = c.object;
        const auto answerObject = op->responseObject();
        EXPECT_EQ(answerObject.isJSON(), object == "json");
        EXPECT_EQ(answerObject.isData(), object == "data");
        EXPECT_FALSE(op->isCancelled());
    }
}

TEST_F(HTTPClient, theAnswerKeepsItsHeaderFieldsInOrder) {
    server.setHandler("/x", [](const LocalHttpServer::Request&) {
        // The body is Latin-1 text; responseString is expected to return it converted to UTF-8,
        // where the one accented byte becomes two.
        auto answer = Response::text("caf\xE9", "text/plain; charset=ISO-8859-1");
        answer.headers = {{"X-First", "1"}, {"X-Twice", "a"}, {"X-Twice", "b"}};
        return answer;
    });
    auto op = operation(server.baseURL() + "/x");
    run(op);
    const auto response = op->response();
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->valueForHTTPHeaderField("x-first"), "1");
    // Header lookup ignores case, and a field sent twice comes back as its values joined by ", ".
    EXPECT_EQ(response->valueForHTTPHeaderField("X-TWICE"), "a, b");
    // The MIME type drops the charset parameter, while textEncodingName returns the charset in
    // lower case.
    EXPECT_EQ(response->MIMEType(), "text/plain");
    EXPECT_EQ(response->textEncodingName(), "iso-8859-1");
    EXPECT_EQ(op->responseString(), "caf\xC3\xA9");
    EXPECT_EQ(response->url().absoluteString(), server.baseURL() + "/x");
}

TEST_F(HTTPClient, connectionsAreKeptAliveAcrossRequests) {
    for (int i = 0; i < 5; ++i)
        run(operation(server.baseURL() + "/live?vehid=" + std::to_string(i), true));
    EXPECT_EQ(server.requestCount(), 5u);
    // Five requests sent one after another over a single connection: the client reuses the
    // connection instead of opening a new one each time.
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST_F(HTTPClient, redirectsAreFollowed) {
    server.setHandler("/old", [](const LocalHttpServer::Request&) {
        // The Location is relative; the final response URL shows it was resolved against the
        // server's base.
        auto answer = Response::text("", "", 302);
        answer.headers = {{"Location", "/new"}};
        return answer;
    });
    auto op = operation(server.baseURL() + "/old", true);
    const auto finished = run(op);
    EXPECT_EQ(finished->successes, 1);
    EXPECT_EQ(op->response()->url().absoluteString(), server.baseURL() + "/new");
}

TEST_F(HTTPClient, transferFailuresCarryTheirErrorCodes) {
    // A stalled answer with a short time-out; nothing answers the refused port.
    server.stallPath("/stall");
    // A 0.2-second time-out against a path the server never answers ends with TimedOut; no
    // response ever arrived, so response and responseString stay empty.
    auto timedOut = operation(server.baseURL() + "/stall", true, 0.2);
    run(timedOut);
    EXPECT_EQ(timedOut->error()->code, platform::kURLErrorTimedOut);
    EXPECT_EQ(timedOut->response(), nullptr);
    EXPECT_EQ(timedOut->responseString(), std::nullopt);

    // An ftp URL fails with UnsupportedURL without any server being involved.
    auto unsupported = operation("ftp://127.0.0.1/file");
    run(unsupported);
    EXPECT_EQ(unsupported->error()->code, platform::kURLErrorUnsupportedURL);
}

// A request may take less than the client would: a longer answer fails as too large, whatever
// its status, and nothing of it is kept.
TEST_F(HTTPClient, aRequestsOwnLimitRefusesALongerAnswer) {
    struct Case {
        size_t limit;
        size_t length;
        int status;
        bool taken;
    };
    const Case cases[] = {
        {1000, 1000, 200, true}, {1000, 1001, 200, false}, {1000, 5000, 404, false}, {0, 100000, 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.length));
        server.setHandler("/tile", [c](const LocalHttpServer::Request&) {
            return Response::text(std::string(c.length, 'x'), "image/png", c.status);
        });
        auto op = operation(server.baseURL() + "/tile");
        op->setMaximumResponseLength(c.limit);
        const auto finished = run(op);
        if (c.taken) {
            EXPECT_EQ(finished->successes, 1);
            EXPECT_EQ(op->responseDataLength(), c.length);
        } else {
            ASSERT_NE(finished->error, nullptr);
            EXPECT_EQ(finished->error->code, platform::kURLErrorDataLengthExceedsMaximum);
            // Nothing of a refused answer is kept, not even the part received before the limit was
            // reached.
            EXPECT_EQ(op->responseDataLength(), 0u);
        }
    }
}

TEST_F(HTTPClient, cancellingEndsTheOperationOnceAsCancelled) {
    // Before it starts.
    auto early = operation(server.baseURL() + "/live");
    // Cancelled before it is queued: run() still queues it and expects exactly one callback, a
    // failure with Cancelled.
    early->cancel();
    run(early);
    EXPECT_TRUE(early->isCancelled());
    EXPECT_EQ(early->error()->code, platform::kURLErrorCancelled);

    // While the server holds it.
    server.stallPath("/stall");
    auto running = operation(server.baseURL() + "/stall");
    // The count is taken first to show the running operation holds a place on the queue until it
    // ends.
    const size_t queued = platform::OperationQueue::mainQueue().operationCount();
    platform::OperationQueue::mainQueue().addOperation(running);
    // Waiting until the server holds the request makes the cancel hit a transfer that is in
    // flight.
    waitForRequests(server, 1);
    EXPECT_EQ(platform::OperationQueue::mainQueue().operationCount(), queued + 1);
    running->cancel();
    // The second cancel must not cause a second callback; run() checks for exactly one.
    running->cancel();
    run(running, false);
    EXPECT_TRUE(running->isCancelled());
    EXPECT_EQ(platform::OperationQueue::mainQueue().operationCount(), queued);

    // After it ended: nothing changes.
    auto done = operation(server.baseURL() + "/live");
    const auto finished = run(done);
    // Cancelling a finished operation neither adds a callback nor marks it cancelled.
    done->cancel();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(finished->successes, 1);
    EXPECT_FALSE(done->isCancelled());
}

TEST_F(HTTPClient, reachabilityIsDecidedByTheRouteToTheHost) {
    auto& monitor = platform::NetworkReachabilityManager::sharedManager();
    // Clears any pinned status left by earlier tests, so the real route decides the result.
    monitor.overrideStatus(std::nullopt);
    monitor.setHost("127.0.0.1");
    EXPECT_EQ(monitor.currentStatus(), Reachability::ReachableViaWiFi);
    monitor.setHost("localhost");
    EXPECT_EQ(monitor.currentStatus(), Reachability::ReachableViaWiFi);

    // Nothing is reported before monitoring starts; the first report then arrives on the main queue.
    EXPECT_EQ(monitor.networkReachabilityStatus(), Reachability::Unknown);
    EXPECT_FALSE(monitor.isReachable());
    std::vector<Reachability> reports;
    monitor.setReachabilityStatusChangeBlock([&](Reachability status) { reports.push_back(status); });
    monitor.startMonitoring();
    ASSERT_TRUE(
        platform::RunLoop::main().runUntil([&] { return !reports.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(reports, std::vector<Reachability>{Reachability::ReachableViaWiFi});
    EXPECT_TRUE(monitor.isReachable());

    // A test can pin what is reported.
    monitor.overrideStatus(Reachability::NotReachable);
    EXPECT_FALSE(monitor.isReachable());
    monitor.overrideStatus(std::nullopt);
    EXPECT_TRUE(monitor.isReachable());
    // The block captures the local reports vector, so it is cleared before that vector goes out of
    // scope.
    monitor.setReachabilityStatusChangeBlock(nullptr);
    monitor.stopMonitoring();
    EXPECT_EQ(monitor.networkReachabilityStatus(), Reachability::Unknown);
}

// A valid URL must give back its exact text. The query distinguishes a bare "?" (empty) from no
// "?" at all, and a "?" after "#" is part of the fragment, not a query. IPv6 hosts lose their
// brackets. Spaces, bad percent escapes, relative or empty text and raw non-ASCII bytes are
// rejected.
TEST(URLText, urlsAreCheckedAndTakenApart) {
    struct Case {
        const char* text;
        bool valid;
        const char* host;
        std::optional<std::string> query;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8470/live?vehid=1", true, "127.0.0.1", "vehid=1"},
        {"https://fleet.example.com/vehicles", true, "fleet.example.com", std::nullopt},
        {"http://[::1]:80/a?", true, "::1", ""},
        {"http://user@host/a#frag?x", true, "host", std::nullopt},
        {"http://host/a b", false, "", std::nullopt},
        {"http://host/%zz", false, "", std::nullopt},
        {"/relative/path", false, "", std::nullopt},
        {"", false, "", std::nullopt},
        {"http://host/\xC3\xA9", false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = platform::URL::URLWithString(c.text);
        ASSERT_EQ(url.has_value(), c.valid);
        if (!url)
            continue;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->query(), c.query);
    }
}

} // namespace
