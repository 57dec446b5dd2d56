/*
 * A loopback HTTP server for tests, built on cpp-httplib. It replaces the library's per-connection
 * loop so that each request passes through a stream recording the raw bytes. Each request's
 * method, target and header fields are then parsed as they were sent, with order and duplicate
 * fields kept. Every request is logged under m_mutex and wakes the main run loop. If its path is
 * stalled, it is held until releaseStalls or destruction, then answered by the handler for its
 * path, the default handler, or an empty JSON object. The library's listen loop runs on m_thread,
 * and the destructor releases stalls before stopping and joining it.
 */
#include "tests/support/LocalHttpServer.h"

#include "platform/foundation/RunLoop.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// Bounds each wait for the socket to become readable or writable.
constexpr int kReadTimeoutMs = 5000;
// An idle kept-alive connection is closed after this long without a new request.
constexpr int kKeepAliveTimeoutMs = 5000;
// A large cap, so a client can reuse one connection for a whole test; the last allowed request is
// told to close.
constexpr size_t kKeepAliveRequests = 100000;
// Each open connection holds a thread while it is kept alive.
constexpr size_t kServerThreads = 16;

// A socket stream that remembers every byte read from it, so that the request line and header
// fields can be seen as they arrived, in order.
class RecordingStream : public httplib::Stream {
public:
    explicit RecordingStream(int sock) : m_sock(sock) {}

    bool hasBuffered() const { return m_offset < m_buffer.size(); }
    void beginRequest() { m_captured.clear(); }
    const std::string& captured() const { return m_captured; }

    bool is_readable() const override { return hasBuffered() || waitFor(POLLIN, kReadTimeoutMs); }
    bool is_writable() const override { return waitFor(POLLOUT, kReadTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override {
        if (!hasBuffered()) {
            if (!waitFor(POLLIN, kReadTimeoutMs))
                return -1;
            // Reads at most 4096 bytes per recv. Bytes beyond what the library asked for stay
            // buffered, so a pipelined next request is not added to this request's capture.
            m_buffer.resize(4096);
            const ssize_t n = recv(m_sock, m_buffer.data(), m_buffer.size(), 0);
            // Passes on 0 (peer closed) or -1 (error) and empties the buffer.
            if (n <= 0) {
                m_buffer.clear();
                m_offset = 0;
                return n;
            }
            m_buffer.resize(static_cast<size_t>(n));
            m_offset = 0;
        }
        const size_t count = std::min(size, m_buffer.size() - m_offset);
        std::copy_n(m_buffer.data() + m_offset, count, ptr);
        // Every byte handed to the library is also appended to the capture.
        m_captured.append(m_buffer.data() + m_offset, count);
        m_offset += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable())
            return -1;
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        return send(m_sock, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(false, ip, port); }
    socket_t socket() const override { return m_sock; }

private:
    bool waitFor(short events, int timeoutMs) const {
        pollfd fd{m_sock, events, 0};
        return poll(&fd, 1, timeoutMs) > 0;
    }

    void addressOf(bool remote, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        const int result = remote ? getpeername(m_sock, reinterpret_cast<sockaddr*>(&address), &length)
                                  : getsockname(m_sock, reinterpret_cast<sockaddr*>(&address), &length);
        // Only IPv4 addresses are filled in; otherwise ip and port are left as the caller had
        // them.
        if (result != 0 || address.ss_family != AF_INET)
            return;
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(address);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &ipv4.sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(ipv4.sin_port);
    }

    int m_sock;
    std::string m_buffer;
    size_t m_offset = 0;
    std::string m_captured;
};

// Set around each process_request on the connection's pool thread, so handle() can reach the
// stream of the request it is answering.
thread_local RecordingStream* t_currentStream = nullptr;

} // namespace

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) && !defined(__SANITIZE_THREAD__)
// Maps clang's feature test onto the GCC macro, so one check below covers both compilers.
#define __SANITIZE_THREAD__ 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
// The server library is built without the thread sanitizer: the synchronisation it does inside
// (function-local statics, atomics) stays unseen and its own copies look like races.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace {

// Request line and header fields of the bytes captured for one request.
void parseHead(const std::string& raw, LocalHttpServer::Request& request) {
    // When no blank line is found, npos makes the whole capture the head.
    const size_t headEnd = raw.find("\r\n\r\n");
    const std::string head = raw.substr(0, headEnd);
    size_t lineStart = 0;
    bool first = true;
    // Uses <= so a last line without a trailing CRLF is still read; lineStart moves past the end
    // after it.
    while (lineStart <= head.size()) {
        size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = head.size();
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            first = false;
            const size_t space = line.find(' ');
            const size_t lastSpace = line.rfind(' ');
            // For "GET /a?b=1 HTTP/1.1", the method is "GET" and the target is "/a?b=1".
            request.method = line.substr(0, space);
            request.target = line.substr(space + 1, lastSpace - space - 1);
            continue;
        }
        const size_t colon = line.find(':');
        // Lines without a colon are skipped.
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.erase(value.begin());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // Names are kept as sent, in arrival order, with duplicates kept.
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    const size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    // hasQuery tells "/a?" (true, empty query) apart from "/a" (false).
    request.hasQuery = question != std::string::npos;
    request.query = request.hasQuery ? request.target.substr(question + 1) : std::string();
}

} // namespace

class LocalHttpServer::Server : public httplib::Server {
public:
    explicit Server(LocalHttpServer& owner) : m_owner(owner) {
        // Every method and any path goes to the same handle(), which does its own dispatch by
        // path.
        auto handler = [this](const httplib::Request& in, httplib::Response& out) { handle(in, out); };
        const std::string any = ".*";
        Get(any, handler);
        Post(any, handler);
        Put(any, handler);
        Patch(any, handler);
        Delete(any, handler);
        Options(any, handler);
        set_keep_alive_max_count(kKeepAliveRequests);
        // The library takes ownership of the queue it is handed.
        new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    }

    bool stopped() const { return svr_sock_ == INVALID_SOCKET; }

private:
    bool process_and_close_socket(socket_t sock) override {
        // Counts each accepted connection.
        ++m_owner.m_connections;
        // Answers go out at once rather than waiting for the client's delayed acknowledgement.
        const int on = 1;
        // Sends responses at once instead of holding small writes back.
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        RecordingStream stream(sock);
        bool ok = false;
        size_t left = kKeepAliveRequests;
        while (!stopped() && left > 0 && waitForRequest(stream)) {
            stream.beginRequest();
            t_currentStream = &stream;
            bool closed = false;
            // left == 1 marks the last allowed request so that the connection closes after it.
            ok = process_request(stream, left == 1, closed, {});
            t_currentStream = nullptr;
            if (!ok || closed)
                break;
            --left;
        }
        // Shuts down both directions before closing, so the client sees the end of the connection.
        shutdown(sock, SHUT_RDWR);
        close(sock);
        return ok;
    }

    // Waits in short slices, so that a stopping server is noticed.
    bool waitForRequest(const RecordingStream& stream) const {
        // Pipelined bytes that were already read count as a waiting request.
        if (stream.hasBuffered())
            return true;
        // For example, 5000 ms in 50 ms slices is up to 100 polls, with stopped() checked between
        // them.
        for (int waited = 0; waited < kKeepAliveTimeoutMs && !stopped(); waited += 50) {
            pollfd fd{stream.socket(), POLLIN, 0};
            if (poll(&fd, 1, 50) > 0)
                return true;
        }
        return false;
    }

    void handle(const httplib::Request& in, httplib::Response& out) {
        Request request;
        if (t_currentStream)
            parseHead(t_currentStream->captured(), request);
        request.body = in.body;
        // The library reads no body for these methods; the bytes must not be taken for the next
        // request on the connection.
        if (t_currentStream && request.body.empty() &&
            (in.method == "GET" || in.method == "HEAD" || in.method == "OPTIONS")) {
            const auto length = request.header("Content-Length");
            // std::stoul throws on a Content-Length that is not numeric; a missing header means no
            // body is read.
            size_t left = length ? std::stoul(*length) : 0;
            char buffer[4096];
            while (left > 0) {
                const ssize_t n = t_currentStream->read(buffer, std::min(left, sizeof buffer));
                if (n <= 0)
                    break;
                request.body.append(buffer, static_cast<size_t>(n));
                left -= static_cast<size_t>(n);
            }
        }
        // Called without this class's lock held; it may block while the path is stalled.
        const Response response = m_owner.answer(request);
        out.status = response.status;
        for (const auto& [name, value] : response.headers)
            out.set_header(name, value);
        // With a content type, set_content sets the body and the Content-Type header together;
        // otherwise only the body is set.
        if (!response.contentType.empty())
            out.set_content(response.body, response.contentType);
        else
            out.body = response.body;
    }

    LocalHttpServer& m_owner;
};

std::optional<std::string> LocalHttpServer::Request::header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        // The first matching field wins, compared by headerNamesEqual.
        if (platform::headerNamesEqual(field, name))
            return value;
    }
    return std::nullopt;
}

size_t LocalHttpServer::Request::headerCount(std::string_view name) const {
    size_t count = 0;
    // Counts every matching field, so duplicate headers can be checked.
    for (const auto& entry : headers)
        count += platform::headerNamesEqual(entry.first, name) ? 1 : 0;
    return count;
}

LocalHttpServer::Response LocalHttpServer::Response::json(std::string body, int status) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

LocalHttpServer::Response LocalHttpServer::Response::text(std::string body, std::string contentType,
                                                          int status) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = std::move(contentType);
    return response;
}

LocalHttpServer::LocalHttpServer() : m_server(std::make_unique<Server>(*this)) {
    // Listens on loopback only; a port of 0 or less means binding failed.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the local HTTP server could not bind");
    // The socket listens from here on; connections wait in its backlog until the loop accepts.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // The constructor returns only once the library reports that its loop is running.
    while (!m_server->is_running())
        std::this_thread::yield();
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the lock so that a stalled handler's wait predicate sees it.
        m_stopping = true;
    }
    m_stallReleased.notify_all();
    // Stalled handlers are woken before the stop, so their threads can finish before the join.
    m_server->stop();
    m_thread.join();
}

std::string LocalHttpServer::baseURL() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void LocalHttpServer::setHandler(const std::string& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    // Keyed by the exact path without the query; a second call replaces the handler.
    m_handlers[path] = std::move(handler);
}

void LocalHttpServer::setDefaultHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_defaultHandler = std::move(handler);
}

void LocalHttpServer::stallPath(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_stalledPaths.insert(path);
}

void LocalHttpServer::releaseStalls() {
    {
        std::lock_guard lock(m_mutex);
        m_stalledPaths.clear();
        // Bumping the generation ends the waits that started before this release, even if the same
        // path is stalled again later.
        ++m_stallGeneration;
    }
    m_stallReleased.notify_all();
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t LocalHttpServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

LocalHttpServer::Request LocalHttpServer::lastRequest() const {
    std::lock_guard lock(m_mutex);
    // Throws when nothing has arrived.
    if (m_requests.empty())
        throw std::logic_error("the local HTTP server has received no request");
    return m_requests.back();
}

void LocalHttpServer::clearRequests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

LocalHttpServer::Response LocalHttpServer::answer(const Request& request) {
    Handler handler;
    {
        std::unique_lock lock(m_mutex);
        // Recorded before any stall, so a test can see that a stalled request arrived.
        m_requests.push_back(request);
        // A test waiting on the main loop for this request looks again.
        platform::RunLoop::main().wake();
        if (m_stalledPaths.count(request.path)) {
            const uint64_t generation = m_stallGeneration;
            // The wait releases the mutex, so other requests and test calls go on meanwhile.
            m_stallReleased.wait(lock, [&] { return m_stopping || m_stallGeneration != generation; });
        }
        auto it = m_handlers.find(request.path);
        // The handler is copied out so it runs after the lock is released, and it can call the
        // server's locking methods.
        handler = it != m_handlers.end() ? it->second : m_defaultHandler;
    }
    if (handler)
        return handler(request);
    // With no handler at all, the answer is an empty JSON object.
    return Response::json("{}");
}
