/*
 * These tests check how the client classifies finished requests into ResponseKind values (OK,
 * HTTP, Unexpected, Connection, Cancelled), what it logs for each, and which response object it
 * returns. Most tests program the fixture's server per path, then read the outcome and the
 * captured log lines. Some answers come from no ordinary server, so small loopback servers defined
 * here produce them: a port that refuses connections, a server that drips a body one byte at a
 * time, and one that streams large bodies in blocks, each scripted server running on its own
 * thread. Tests that need finer control run a platform::HTTPRequestOperation or runClassified
 * directly while spinning the main run loop. Timeouts, reachability overrides and the activity
 * indicator flag are process-wide settings changed inside tests.
 */
#include "tests/service/transport/TransportFixture.h"

#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/net/OperationQueue.h"
#include "platform/net/URLError.h"

#include <nlohmann/json.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace {

using Response = LocalHttpServer::Response;
using Lines = std::vector<std::string>;

// A loopback port on which nothing listens: bound, never listening, so connections are refused.
class RefusingPort {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. Because
    // listen is never called, connecting to it is refused, and the port stays held until the
    // destructor closes the socket.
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
        // In JSON mode the body is decoded as JSON; without it, a body is kept as raw data.
        bool json;
        ResponseKind kind;
        int64_t status;
        Lines log;          // "BODY" stands for the answer's body
        const char* object; // "json", "data" or "nothing"
    };
    // In JSON mode a 2xx body that fails to decode is HTTP, while an empty 200 body is OK with no
    // object. Error statuses are HTTP in both modes, but a decodable body still yields JSON, and
    // without JSON mode the raw data is kept. The reader accepts a byte-order mark, a repeated
    // key, a number beyond 64 bits and -0. It rejects 1e400, trailing bytes and nesting 513 deep.
    // Invalid UTF-8 logs '(null)' where the body would be.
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
        // Answers that JSON readers read differently.
        {"JSON after a byte-order mark",
         Response::json("\xEF\xBB\xBF{\"total\":1}"),
         true,
         ResponseKindOK,
         200,
         {},
         "json"},
        {"JSON with a key given twice",
         Response::json(R"({"total":1,"total":2})"),
         true,
         ResponseKindOK,
         200,
         {},
         "json"},
        {"JSON with a number beyond 64 bits",
         Response::json(R"({"total":18446744073709551616})"),
         true,
         ResponseKindOK,
         200,
         {},
         "json"},
        {"JSON with -0", Response::json(R"({"total":-0})"), true, ResponseKindOK, 200, {}, "json"},
        {"JSON with 1e400",
         Response::json(R"({"total":1e400})"),
         true,
         ResponseKindHTTP,
         200,
         {"Kind = HTTP, 200", "BODY, 200"},
         "nothing"},
        {"JSON followed by more bytes",
         Response::json(R"({"total":1} {})"),
         true,
         ResponseKindHTTP,
         200,
         {"Kind = HTTP, 200", "BODY, 200"},
         "nothing"},
        {"JSON nested too deep",
         Response::json(std::string(513, '[') + std::string(513, ']')),
         true,
         ResponseKindHTTP,
         200,
         {"Kind = HTTP, 200", "BODY, 200"},
         "nothing"},
        {"JSON with invalid UTF-8",
         Response::json("{\"total\":\"\xFF\"}"),
         true,
         ResponseKindHTTP,
         200,
         {"Kind = HTTP, 200", "(null), 200"},
         "nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler captures its own copy of the answer for the server thread.
        server.setHandler("/answer", [answer = c.answer](const LocalHttpServer::Request&) { return answer; });
        // Clearing the log capture leaves logLines with only this case's lines.
        platform::Log::clearCapture();
        const auto outcome = send(server.baseURL() + "/answer", "GET", std::nullopt, std::nullopt, c.json);
        EXPECT_EQ(outcome->kind, c.kind);
        EXPECT_EQ(outcome->status(), c.status);
        // An error object exists exactly when the kind is not OK, so 2xx answers rejected in JSON
        // mode also carry one.
        EXPECT_EQ(outcome->error == nullptr, c.kind == ResponseKindOK);
        Lines expected;
        // Each 'BODY' is replaced by the answer's body: for '500 with text', 'BODY, 500' becomes
        // 'oops, 500'.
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
            // The returned JSON must equal the answer body parsed on its own.
            EXPECT_EQ(outcome->responseObject.jsonValue(), nlohmann::json::parse(c.answer.body));
        }
    }
}

TEST_F(ResponseKinds, aRefusedConnectionIsUnexpectedWhileReachableAndAConnectionFailureOtherwise) {
    const RefusingPort port;
    // Before any reachability override, a refused connection is Unexpected with
    // kURLErrorCannotConnectToHost. Its error text is logged, then '(null), 0', since there was no
    // response and so status 0.
    auto outcome = send(port.url("/live"), "GET", std::nullopt, std::nullopt, true);
    EXPECT_EQ(outcome->kind, ResponseKindUnexpected);
    EXPECT_EQ(outcome->status(), 0);
    ASSERT_NE(outcome->error, nullptr);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorCannotConnectToHost);
    EXPECT_EQ(logLines(),
              (Lines{"Error: Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\"",
                     "(null), 0"}));

    // When reachability is forced to NotReachable or Unknown, the same refusal becomes Connection
    // and logs 'Kind = CONNECTION' instead of the error text.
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
    // The stalled path never answers, so the 1-second timeout fires with kURLErrorTimedOut. It is
    // classified as Connection but logged as 'Kind = TIMEOUT'.
    APIHTTPClient::setTimeoutInSeconds(1);
    const auto outcome = send(server.baseURL() + "/live", "GET", std::nullopt, std::nullopt, true);
    EXPECT_EQ(outcome->kind, ResponseKindConnection);
    EXPECT_EQ(outcome->status(), 0);
    ASSERT_NE(outcome->error, nullptr);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorTimedOut);
    EXPECT_EQ(logLines(), (Lines{"Kind = TIMEOUT", "(null), 0"}));
}

// A listening socket on a loopback port of its own; `port` gets the port.
int listenOnLoopback(int& port) {
    // The kernel picks a free port because the address binds port 0, and getsockname reads it back
    // into port. SOCK_CLOEXEC keeps the descriptor out of any child process.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 4);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A loopback server that speaks from a script, so that a test can have an answer no HTTP server
// library would send: it reads each request's head, writes `head`, then writes `body` one byte
// every `interval` until the connection or the server ends.
class ScriptedServer {
public:
    // Listening starts before the thread, so url() is valid at once and an early connection waits
    // in the backlog until serve accepts it.
    ScriptedServer(std::string head, std::string body, std::chrono::milliseconds interval)
        : m_head(std::move(head)), m_body(std::move(body)), m_interval(interval) {
        m_fd = listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    // m_stopping is set before the shutdown so that serve returns once accept is woken, and the
    // byte loop also stops at its next check. join comes before close so the thread never touches
    // a closed descriptor.
    ~ScriptedServer() {
        m_stopping = true;
        shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Body bytes written so far.
    size_t bodyBytesSent() const { return m_sent; }

private:
    // Serves one connection at a time and reads only the request head, never a body. A failed send
    // means the peer is gone and ends that connection; MSG_NOSIGNAL stops a closed peer from
    // raising SIGPIPE in the test process. A sleep follows every byte, the last one included.
    void serve() {
        while (!m_stopping) {
            const int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            // Reads until the blank line that ends the head, or until the peer closes or a read
            // fails.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            bool open = send(client, m_head.data(), m_head.size(), MSG_NOSIGNAL) > 0;
            for (size_t i = 0; open && i < m_body.size() && !m_stopping; ++i) {
                open = send(client, &m_body[i], 1, MSG_NOSIGNAL) == 1;
                if (open)
                    ++m_sent;
                std::this_thread::sleep_for(m_interval);
            }
            close(client);
        }
    }

    std::string m_head;
    std::string m_body;
    std::chrono::milliseconds m_interval;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    // Atomic because the test thread reads it while serve increments it.
    std::atomic<size_t> m_sent{0};
    std::thread m_thread;
};

// Every byte resets the request's time-out, so a server that drips its answer would hold the
// request for ever; the whole exchange has a limit of its own, a setting of the HTTP client.
TEST_F(ResponseKinds, aServerThatDripsItsAnswerPastTheWholeExchangeLimitIsATimeOut) {
    // At one byte every 20 ms, 100000 bytes would take about 2000 seconds, far beyond both limits
    // set below.
    const ScriptedServer dripping(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n",
        std::string(100000, ' '), std::chrono::milliseconds(20));
    // The 0.5-second whole-exchange limit ends the request, while the 5-second per-request timeout
    // never fires because a byte arrives every 20 ms.
    platform::HTTPRequestOperation::setResourceTimeoutInterval(0.5);
    APIHTTPClient::setTimeoutInSeconds(5);
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = send(dripping.url("/live"), "GET", std::nullopt, std::nullopt, true);
    // At least 500 ms passed and some bytes did arrive, so the failure came from the exchange
    // limit and not from a silent server.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_GT(dripping.bodyBytesSent(), 0u);
    EXPECT_EQ(outcome->kind, ResponseKindConnection);
    EXPECT_EQ(outcome->status(), 0);
    ASSERT_NE(outcome->error, nullptr);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorTimedOut);
    EXPECT_EQ(logLines(), (Lines{"Kind = TIMEOUT", "(null), 0"}));
}

// An answer announced as larger than the client takes fails before its body is read, and what
// arrived of it is not kept.
TEST_F(ResponseKinds, anAnswerAnnouncedTooLargeFailsWithoutBeingRead) {
    // The head announces 104857600 bytes, while only 100000 are ever written.
    const ScriptedServer huge(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 104857600\r\n\r\n",
        std::string(100000, ' '), std::chrono::milliseconds(20));
    auto outcome = std::make_shared<Outcome>();
    // runClassified takes a bare URLRequest and returns its operation, so the buffered length can
    // be checked afterwards.
    const auto operation =
        runClassified(platform::URLRequest(*platform::URL::URLWithString(huge.url("/map"))), outcome);
    ASSERT_NE(outcome->error, nullptr);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorDataLengthExceedsMaximum);
    // The oversize failure is classified as HTTP with status 200, not as Connection.
    EXPECT_EQ(outcome->kind, ResponseKindHTTP);
    EXPECT_EQ(operation->responseDataLength(), 0u);
    // The body part of the log line is empty, not '(null)', because nothing of the body was kept.
    EXPECT_EQ(logLines(), (Lines{"Kind = HTTP, 200", ", 200"}));
}

// A loopback server that answers every request with `head` and then streams a body of `total`
// bytes in blocks, made as it goes, until the body ends or the client closes the connection.
class StreamingServer {
public:
    StreamingServer(std::string head, bool chunked, size_t total)
        : m_head(std::move(head)), m_chunked(chunked), m_total(total) {
        m_fd = listenOnLoopback(m_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Shutting down the open client connection as well wakes a send blocked on a client that
    // stopped reading, so join cannot hang on a full socket buffer.
    ~StreamingServer() {
        m_stopping = true;
        shutdown(m_fd, SHUT_RDWR);
        if (const int client = m_client; client >= 0)
            shutdown(client, SHUT_RDWR);
        m_thread.join();
        close(m_fd);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Body bytes written so far; whether the server is done with its one connection, and whether
    // the client closed it before the end.
    size_t bodyBytesSent() const { return m_sent; }
    bool done() const { return m_done; }
    bool cutOff() const { return m_cutOff; }

private:
    // Loops because send may write only part of what it is given; it returns false once the peer
    // is gone or an error occurs.
    bool sendAll(int client, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t sent = send(client, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    // Accepts exactly one connection and serves it.
    void serve() {
        const int client = accept(m_fd, nullptr, nullptr);
        if (client < 0)
            return;
        m_client = client;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        bool open = sendAll(client, m_head.data(), m_head.size());
        // A single 64 KiB block of spaces is reused for every write, so bodies of tens of MiB are
        // never held in memory.
        const std::string block(64 * 1024, ' ');
        while (open && m_sent < m_total && !m_stopping) {
            // The last block is trimmed to what remains: for 100001 bytes, one 65536-byte block
            // and then 34465.
            const size_t size = std::min(block.size(), m_total - m_sent);
            if (m_chunked) {
                char chunkHead[24];
                // Each chunk is framed as its size in hex, CRLF, the data, then CRLF, so a full
                // block is headed '10000'.
                const int headSize = std::snprintf(chunkHead, sizeof chunkHead, "%zx\r\n", size);
                open = sendAll(client, chunkHead, static_cast<size_t>(headSize)) &&
                       sendAll(client, block.data(), size) && sendAll(client, "\r\n", 2);
            } else {
                open = sendAll(client, block.data(), size);
            }
            if (open)
                m_sent += size;
        }
        // The zero-size closing chunk is sent only when every send succeeded.
        if (open && m_chunked)
            sendAll(client, "0\r\n\r\n", 5);
        // cutOff is true only when a send failed before the loop ended.
        m_cutOff = !open;
        // m_client is reset before close so the destructor never shuts down a descriptor number
        // that has already been closed.
        m_client = -1;
        close(client);
        // done is set last, so once it reads true, m_sent and m_cutOff are final.
        m_done = true;
    }

    std::string m_head;
    bool m_chunked;
    size_t m_total;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<int> m_client{-1};
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_sent{0};
    std::atomic<bool> m_cutOff{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// An answer that does not announce its size is cut off as soon as it passes the limit, whether it
// comes in chunks or runs until the server closes the connection; what arrived is not kept. The
// request's own limit is held as the client's is, and a small one keeps the stream short.
TEST_F(ResponseKinds, anUnannouncedAnswerPastTheLimitIsCutOff) {
    const size_t limit = 100000;
    // Well past the limit, so that what the sockets hold in flight when the client stops cannot
    // reach the end of the body.
    const size_t endless = limit + (48u << 20);
    struct Case {
        const char* name;
        const char* head;
        bool chunked;
    };
    const Case kinds[] = {
        {"chunked", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n",
         true},
        {"until closed", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n", false},
    };
    for (const auto& kind : kinds) {
        // A body of exactly the limit must succeed; one byte over it, or far over it, must fail.
        for (const size_t total : {limit, limit + 1, endless}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(total) + " bytes");
            StreamingServer server(kind.head, kind.chunked, total);
            platform::URLRequest request(*platform::URL::URLWithString(server.url("/tile")));
            // The operation is built directly so that this one request can carry its own maximum
            // response length.
            auto operation = std::make_shared<platform::HTTPRequestOperation>(request);
            operation->setMaximumResponseLength(limit);
            // outcome stays empty until a callback runs; success stores a null error and failure
            // stores the error.
            std::optional<platform::ErrorPtr> outcome;
            operation->setCompletionBlockWithSuccess(
                [&](const auto&, const auto&) { outcome = nullptr; },
                [&](const auto&, const platform::ErrorPtr& error) { outcome = error; });
            platform::OperationQueue::mainQueue().addOperation(operation);
            ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return outcome.has_value(); },
                                                           std::chrono::seconds(10)));
            // A body exactly at the limit is kept in full.
            if (total == limit) {
                EXPECT_FALSE(*outcome) << "failed with code " << (*outcome)->code;
                EXPECT_EQ(operation->responseDataLength(), limit);
                continue;
            }
            ASSERT_NE(*outcome, nullptr);
            EXPECT_EQ((*outcome)->code, platform::kURLErrorDataLengthExceedsMaximum);
            // After the cut, nothing of the body is kept.
            EXPECT_EQ(operation->responseDataLength(), 0u);
            // The server goes on until the body ends or it finds the connection closed.
            ASSERT_TRUE(
                platform::RunLoop::main().runUntil([&] { return server.done(); }, std::chrono::seconds(10)));
            // More than the limit was written in every failing case, so the client read past the
            // limit before it cut the connection.
            EXPECT_GT(server.bodyBytesSent(), limit);
            if (total == endless) {
                EXPECT_TRUE(server.cutOff());
                EXPECT_LT(server.bodyBytesSent(), total);
            }
        }
    }
}

// A failed answer's log line carries its first few KiB, cut where a character ends, and its size.
TEST_F(ResponseKinds, aLoggedAnswerIsCutToItsBeginning) {
    struct Case {
        std::string body;
        std::string logged;
    };
    // 5000 bytes of padding make the first body 5035 bytes, counting 33 bytes before the padding
    // and 2 after it.
    const std::string padding(5000, 'a');
    // The leading 'x' puts each two-byte pair at an odd offset, so the 4096-byte mark lands inside
    // one pair; 'x' plus 3000 pairs gives 6001 bytes.
    std::string accents = "x";
    for (int i = 0; i < 3000; ++i)
        accents += "\xC3\xA9";
    // In the first case, the 4096 - 3 bytes match the three bytes lost when 's3cr3t' becomes
    // '***', while the reported size stays the unmasked 5035. In the second, cutting at 4096 would
    // split a pair, so 4095 bytes are kept. A body of exactly 4096 bytes is logged whole, with no
    // suffix.
    const Case cases[] = {
        {R"({"access_token":"s3cr3t","note":")" + padding + "\"}",
         (R"({"access_token":"***","note":")" + padding).substr(0, 4096 - 3) + "... (5035 bytes)"},
        // 4,096 bytes would end inside the 2,048th accent.
        {accents, accents.substr(0, 4095) + "... (6001 bytes)"},
        {std::string(4096, 'b'), std::string(4096, 'b')},
    };
    for (const auto& c : cases) {
        // The server's thread answers from a copy of its own, not from the case, which goes
        // with this test.
        server.setHandler("/live", [body = c.body](const LocalHttpServer::Request&) {
            return Response::text(body, "text/plain", 500);
        });
        platform::Log::clearCapture();
        const auto outcome = send(server.baseURL() + "/live", "GET", std::nullopt, std::nullopt, true);
        EXPECT_EQ(outcome->kind, ResponseKindHTTP);
        EXPECT_EQ(logLines(), (Lines{"Kind = HTTP, 500", c.logged + ", 500"}));
    }
}

// A time-out classified before the reachability monitor has reported counts as no connection.
TEST_F(ResponseKinds, aTimeOutBeforeTheFirstReachabilityReportIsNoConnection) {
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::Unknown);
    server.stallPath("/live");
    // A 0.2-second timeout set on the request itself, with the cache bypassed, ends the stall
    // quickly.
    platform::URLRequest request(*platform::URL::URLWithString(server.baseURL() + "/live"),
                                 platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 0.2);
    auto outcome = std::make_shared<Outcome>();
    runClassified(request, outcome);
    EXPECT_EQ(outcome->kind, ResponseKindConnection);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorTimedOut);
    // The same kind of timeout that logged 'Kind = TIMEOUT' above logs 'Kind = CONNECTION' here
    // because reachability is Unknown.
    EXPECT_EQ(logLines(), (Lines{"Kind = CONNECTION", "(null), 0"}));
}

TEST_F(ResponseKinds, aCancelledRequestLogsOnlyItsAnswerLine) {
    server.stallPath("/live");
    auto outcome = std::make_shared<Outcome>();
    APIHTTPClient::JSONFromURLWithString(server.baseURL() + "/live", "GET",
                                         APIHTTPClient::Parameters{{"vehid", 1}}, std::nullopt, true,
                                         recordInto(outcome));
    // Waiting for the server to record the request makes sure the request is in flight when it is
    // cancelled.
    waitForRequests(server, 1);
    // Every operation on the main queue is cancelled, this request included.
    platform::OperationQueue::mainQueue().cancelAllOperations();
    waitFor(outcome);
    EXPECT_EQ(outcome->kind, ResponseKindCancelled);
    EXPECT_EQ(outcome->error->code, platform::kURLErrorCancelled);
    EXPECT_EQ(outcome->response, nullptr);
    // No 'Kind' line comes before the answer line, and the response is null, so only '(null), 0'
    // is logged.
    EXPECT_EQ(logLines(), (Lines{"(null), 0"}));
}

// The answer's text is logged after a failure; values that hold secrets are masked in it.
TEST_F(ResponseKinds, secretsInALoggedAnswerAreMasked) {
    struct Case {
        const char* body;
        const char* logged;
    };
    // Key names match regardless of case ('Password'). Both string values and bare numbers are
    // replaced, the escaped quote in "pw\"x" included, as are form pairs and 'password=' inside
    // free text. A null value is logged as null, and keys such as expires_in and description keep
    // their values.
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
        // A 200 text/html answer is HTTP in JSON mode, so each body goes through the failure log.
        EXPECT_EQ(logLines(), (Lines{"Kind = HTTP, 200", std::string(c.logged) + ", 200"}));
    }
}

TEST_F(ResponseKinds, theActivityIndicatorShowsWhileARequestRuns) {
    auto& indicator = platform::NetworkActivityIndicatorManager::sharedManager();
    // The count may already be above zero from other activity, so only changes relative to it are
    // checked.
    const int before = indicator.activityCount();
    APIHTTPClient::setControlsNetworkIndicator(true);
    server.stallPath("/live");
    auto outcome = std::make_shared<Outcome>();
    APIHTTPClient::JSONFromURLWithString(server.baseURL() + "/live", "GET", std::nullopt, std::nullopt, true,
                                         recordInto(outcome));
    waitForRequests(server, 1);
    // While the stalled request runs, the count is one higher and the indicator is visible.
    EXPECT_EQ(indicator.activityCount(), before + 1);
    EXPECT_TRUE(indicator.isNetworkActivityIndicatorVisible());
    // Turning control off hides the indicator with a request still running; it is turned back on
    // before the stall is released.
    APIHTTPClient::setControlsNetworkIndicator(false);
    EXPECT_FALSE(indicator.isNetworkActivityIndicatorVisible());
    APIHTTPClient::setControlsNetworkIndicator(true);

    server.releaseStalls();
    waitFor(outcome);
    EXPECT_EQ(outcome->kind, ResponseKindOK);
    // After completion the count is back where it started.
    EXPECT_EQ(indicator.activityCount(), before);
    // Visibility is checked only when nothing else was active at the start.
    if (before == 0) {
        EXPECT_FALSE(indicator.isNetworkActivityIndicatorVisible());
    }
}

} // namespace
