#pragma once

#include "platform/net/HTTPHeaderFields.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 and an ephemeral port, started inside a test. It records
// every request as it arrived on the wire (method, target, header fields in order with their
// names as sent, body bytes) and answers through handlers set per path.
class LocalHttpServer {
public:
    struct Request {
        std::string method;
        // The request target as sent ("/token?grant_type=password").
        std::string target;
        // The target up to the first "?", not decoded.
        std::string path;
        // The text after the first "?", not decoded; hasQuery tells an empty query from none.
        std::string query;
        bool hasQuery = false;
        platform::HTTPHeaderFields headers;
        std::string body;

        // The first field of this name (letter case aside), or nothing.
        std::optional<std::string> header(std::string_view name) const;
        size_t headerCount(std::string_view name) const;
    };

    struct Response {
        int status = 200;
        std::string body;
        // Sent as "Content-Type" unless empty.
        std::string contentType = "application/json";
        platform::HTTPHeaderFields headers;

        static Response json(std::string body, int status = 200);
        static Response text(std::string body, std::string contentType, int status = 200);
    };

    using Handler = std::function<Response(const Request&)>;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string baseURL() const;

    // The handler of one path (exact, without query), for every method. Without one the answer is
    // 200 with the JSON body "{}".
    void setHandler(const std::string& path, Handler handler);
    void setDefaultHandler(Handler handler);
    // Requests to the path are recorded, then held unanswered until releaseStalls or the end of
    // the server.
    void stallPath(const std::string& path);
    void releaseStalls();

    std::vector<Request> requests() const;
    size_t requestCount() const;
    Request lastRequest() const;
    void clearRequests();
    // TCP connections accepted so far.
    size_t connectionCount() const { return m_connections; }

private:
    class Server;

    Response answer(const Request& request);

    std::unique_ptr<Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::atomic<size_t> m_connections{0};

    mutable std::mutex m_mutex;
    std::condition_variable m_stallReleased;
    bool m_stopping = false;
    uint64_t m_stallGeneration = 0;
    std::map<std::string, Handler> m_handlers;
    Handler m_defaultHandler;
    std::set<std::string> m_stalledPaths;
    std::vector<Request> m_requests;
};
