#include "fleet-service/ConnectionFront.h"

#include "fleet-service/ChunkedBody.h"
#include "fleet-service/ConnectionStream.h"
#include "fleet-service/RequestFrame.h"

#include <httplib.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace fleet {

namespace {

using Clock = std::chrono::steady_clock;

// How long a refused connection is read and its bytes dropped before it is closed: closing with
// unread bytes would reset it, and the client could lose the answer that says why.
constexpr std::chrono::milliseconds kLinger{1000};
// A pause in accepting when the process has no descriptor left, instead of spinning on the listener.
constexpr std::chrono::milliseconds kAcceptPause{100};
constexpr size_t kReadChunk = 16384;
// What of each unfinished body is read whatever the others hold, so that small bodies never wait.
constexpr size_t kBodyAllowance = 65536;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

} // namespace

struct ConnectionFront::Connection {
    enum class Phase {
        // Waiting for a request's first byte, or gathering its head.
        Waiting,
        // The head is whole; gathering the body it announces.
        Body,
        // Refused: its answer is sent, what it still sends is dropped.
        Closing,
    };

    Connection(int fd, const ConnectionLimits& limits) : fd(fd), head(limits.headBytes, limits.headLines) {}

    int fd;
    HeadReader head;
    Phase phase = Phase::Waiting;
    // Once the head is whole: the request's bytes so far, perhaps with the start of the next one.
    std::string request;
    size_t headLength = 0;
    // Head and body, once known: from the head's length, or from a chunked body's end.
    size_t requestLength = 0;
    std::optional<ChunkedBody> chunked;
    // While a worker serves the request: the bytes that came after it.
    std::string following;
    // What its body holds past its free part, and whether it is not read for now.
    size_t held = 0;
    bool paused = false;
    // When the current request started (for the deadline that covers its head and body).
    Clock::time_point requestStarted;
    Clock::time_point deadline;
    size_t served = 0;
};

ConnectionFront::ConnectionFront(ConnectionLimits limits, Serve serve, Refusal refusal)
    : m_limits(limits), m_serve(std::move(serve)), m_refusal(std::move(refusal)) {}

ConnectionFront::~ConnectionFront() {
    stop();
}

bool ConnectionFront::start(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + host;
        return false;
    }
    for (addrinfo* candidate = found; candidate && m_listenFd < 0; candidate = candidate->ai_next) {
        const int fd =
            ::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // Address reuse for a quick restart, but not port sharing: a second service on a port in use
        // must fail to start instead of taking half of the first one's connections.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, candidate->ai_addr, candidate->ai_addrlen) == 0 && ::listen(fd, m_limits.backlog) == 0)
            m_listenFd = fd;
        else
            ::close(fd);
    }
    ::freeaddrinfo(found);
    if (m_listenFd < 0) {
        error = port == 0 ? "cannot listen on " + host
                          : "cannot listen on " + host + " port " + std::to_string(port);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);

    m_epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_listenFd;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &event);
    event.data.fd = m_wakeFd;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &event);
    m_workers = std::make_unique<httplib::ThreadPool>(static_cast<size_t>(m_limits.threads));
    m_thread = std::thread([this] { run(); });
    return true;
}

void ConnectionFront::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
        m_thread.join();
    }
    // Requests being served finish; their connections end instead of coming back.
    if (m_workers)
        m_workers->shutdown();
    // Connections handed back before the front stopped, which it did not take any more.
    for (const auto& connection : m_returned)
        ::close(connection->fd);
    m_returned.clear();
    for (int* fd : {&m_listenFd, &m_epollFd, &m_wakeFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void ConnectionFront::run() {
    epoll_event events[64];
    for (;;) {
        const int count = ::epoll_wait(m_epollFd, events, 64, waitMilliseconds(Clock::now()));
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_listenFd) {
                accept();
            } else if (fd == m_wakeFd) {
                uint64_t value = 0;
                [[maybe_unused]] const auto read = ::read(m_wakeFd, &value, sizeof value);
                takeReturned();
            } else if (const auto found = m_connections.find(fd); found != m_connections.end()) {
                // A copy: the connection may leave the table while it is read.
                const auto connection = found->second;
                readFrom(connection);
            }
        }
        expire(Clock::now());
    }
    for (const auto& [fd, connection] : m_connections)
        ::close(fd);
    m_connections.clear();
}

void ConnectionFront::accept() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, m_listenFd, nullptr);
                m_acceptPaused = true;
                m_acceptResumes = Clock::now() + kAcceptPause;
            }
            return;
        }
        // Without it every kept-alive answer waits about 40 ms for the peer's acknowledgement.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_shared<Connection>(fd, m_limits);
        connection->requestStarted = Clock::now();
        connection->deadline = connection->requestStarted + m_limits.headDeadline;
        watch(connection);
    }
}

void ConnectionFront::watch(const std::shared_ptr<Connection>& connection) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = connection->fd;
    if (::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, connection->fd, &event) != 0) {
        ::close(connection->fd);
        return;
    }
    m_connections[connection->fd] = connection;
}

void ConnectionFront::readFrom(const std::shared_ptr<Connection>& connection) {
    char buffer[kReadChunk];
    const ssize_t n = ::recv(connection->fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    if (n <= 0) {
        end(connection->fd);
        return;
    }
    if (connection->phase == Connection::Phase::Closing)
        return;
    if (connection->phase == Connection::Phase::Body) {
        connection->request.append(buffer, static_cast<size_t>(n));
        gather(connection);
        return;
    }
    if (!connection->head.started() && connection->served > 0) {
        // A kept-alive connection's next request: its head now has the time a head has.
        connection->requestStarted = Clock::now();
        connection->deadline = connection->requestStarted + m_limits.headDeadline;
    }
    advance(connection, connection->head.add(std::string_view(buffer, static_cast<size_t>(n))));
}

void ConnectionFront::advance(const std::shared_ptr<Connection>& connection, HeadReader::State state) {
    switch (state) {
    case HeadReader::State::Incomplete:
        break;
    case HeadReader::State::Complete:
        frame(connection);
        break;
    case HeadReader::State::TooLarge:
        refuse(connection, 431);
        break;
    case HeadReader::State::Malformed:
        refuse(connection, 400);
        break;
    }
}

void ConnectionFront::frame(const std::shared_ptr<Connection>& connection) {
    const size_t headLength = connection->head.headLength();
    connection->request = connection->head.take();
    const auto framing =
        RequestFrame::ofHead(std::string_view(connection->request).substr(0, headLength), m_limits.bodyBytes);
    if (framing.refusal != 0) {
        refuse(connection, framing.refusal);
        return;
    }
    connection->headLength = headLength;
    connection->phase = Connection::Phase::Body;
    connection->chunked.reset();
    if (framing.body == RequestFrame::Body::Chunked)
        connection->chunked.emplace(m_limits.bodyBytes);
    connection->requestLength =
        headLength + (framing.body == RequestFrame::Body::Length ? framing.length : 0);
    if (framing.expectsContinue()) {
        // The front answers the expectation, as only it reads the body; the worker sees no expectation
        // left to answer.
        const size_t expectLength = framing.expectEnd - framing.expectBegin;
        connection->request.erase(framing.expectBegin, expectLength);
        connection->headLength -= expectLength;
        connection->requestLength -= expectLength;
        if (framing.body != RequestFrame::Body::None &&
            connection->request.size() == connection->headLength) {
            const ssize_t sent = ::send(connection->fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
            // Part of it would garble the answer that follows; none of it only makes the client wait.
            if (sent > 0 && static_cast<size_t>(sent) < kContinue.size()) {
                end(connection->fd);
                return;
            }
        }
    }
    gather(connection);
}

void ConnectionFront::gather(const std::shared_ptr<Connection>& connection) {
    if (connection->chunked) {
        switch (
            connection->chunked->scan(std::string_view(connection->request).substr(connection->headLength))) {
        case ChunkedBody::State::Incomplete:
            makeRoom(connection);
            return;
        case ChunkedBody::State::Malformed:
            refuse(connection, 400);
            return;
        case ChunkedBody::State::TooLarge:
            refuse(connection, 413);
            return;
        case ChunkedBody::State::Complete:
            connection->requestLength = connection->headLength + connection->chunked->end();
            break;
        }
    } else if (connection->request.size() < connection->requestLength) {
        makeRoom(connection);
        return;
    }
    connection->following = connection->request.substr(connection->requestLength);
    connection->request.resize(connection->requestLength);
    dispatch(connection);
}

size_t ConnectionFront::roomFor(const Connection& connection) const {
    // A chunked body may grow to the cap.
    const size_t body = connection.chunked ? static_cast<size_t>(m_limits.bodyBytes)
                                           : connection.requestLength - connection.headLength;
    return body > kBodyAllowance ? body - kBodyAllowance : 1;
}

bool ConnectionFront::fits(size_t room) const {
    // One body at a time has room even beyond the budget.
    return m_bodiesHeld == 0 || m_bodiesHeld + room <= m_limits.bodiesHeld;
}

void ConnectionFront::makeRoom(const std::shared_ptr<Connection>& connection) {
    if (connection->held > 0 || connection->paused ||
        connection->request.size() - connection->headLength <= kBodyAllowance)
        return;
    const size_t room = roomFor(*connection);
    // In turn: none goes before one that waits.
    if (!m_waitingForRoom.empty() || !fits(room)) {
        listenTo(*connection, false);
        m_waitingForRoom.push_back(connection);
        return;
    }
    m_bodiesHeld += room;
    connection->held = room;
}

void ConnectionFront::release(Connection& connection) {
    if (connection.paused)
        listenTo(connection, true);
    m_bodiesHeld -= connection.held;
    connection.held = 0;
    while (!m_waitingForRoom.empty()) {
        const auto waiting = m_waitingForRoom.front().lock();
        if (waiting && waiting->paused) {
            const size_t room = roomFor(*waiting);
            if (!fits(room))
                break;
            m_bodiesHeld += room;
            waiting->held = room;
            listenTo(*waiting, true);
        }
        m_waitingForRoom.pop_front();
    }
}

void ConnectionFront::listenTo(Connection& connection, bool reading) {
    epoll_event event{};
    event.events = reading ? static_cast<uint32_t>(EPOLLIN) : 0u;
    event.data.fd = connection.fd;
    ::epoll_ctl(m_epollFd, EPOLL_CTL_MOD, connection.fd, &event);
    connection.paused = !reading;
}

void ConnectionFront::dispatch(const std::shared_ptr<Connection>& connection) {
    release(*connection);
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, connection->fd, nullptr);
    m_connections.erase(connection->fd);
    m_workers->enqueue([this, connection] { serve(connection); });
}

void ConnectionFront::serve(const std::shared_ptr<Connection>& connection) {
    const bool last = ++connection->served >= m_limits.requestsPerConnection;
    ConnectionStream stream(connection->fd, std::move(connection->request), m_limits.writeTimeout);
    connection->request.clear();
    if (!m_serve(stream, last) || last) {
        ::shutdown(connection->fd, SHUT_RDWR);
        ::close(connection->fd);
        return;
    }
    connection->phase = Connection::Phase::Waiting;
    connection->head.restart(std::move(connection->following));
    connection->following.clear();
    handBack(connection);
}

void ConnectionFront::handBack(const std::shared_ptr<Connection>& connection) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_returned.push_back(connection);
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
            return;
        }
    }
    ::close(connection->fd);
}

void ConnectionFront::takeReturned() {
    std::vector<std::shared_ptr<Connection>> returned;
    {
        std::lock_guard lock(m_mutex);
        returned.swap(m_returned);
    }
    const auto now = Clock::now();
    for (const auto& connection : returned) {
        connection->requestStarted = now;
        // Bytes of the next request came with the last one: its head has begun.
        connection->deadline = now + (connection->head.started() ? m_limits.headDeadline : m_limits.idleWait);
        watch(connection);
        if (connection->head.state() != HeadReader::State::Incomplete)
            advance(connection, connection->head.state());
    }
}

void ConnectionFront::refuse(const std::shared_ptr<Connection>& connection, int status) {
    // Best effort: the answer is small and the socket's buffer empty, so it goes at once or never.
    const std::string answer = m_refusal(status);
    [[maybe_unused]] const auto sent = ::send(connection->fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(connection->fd, SHUT_WR);
    release(*connection);
    connection->phase = Connection::Phase::Closing;
    connection->head.take();
    connection->request.clear();
    connection->chunked.reset();
    connection->deadline = Clock::now() + std::min(kLinger, m_limits.headDeadline);
}

void ConnectionFront::expire(Clock::time_point now) {
    if (m_acceptPaused && now >= m_acceptResumes) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = m_listenFd;
        ::epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_listenFd, &event);
        m_acceptPaused = false;
    }
    std::vector<std::shared_ptr<Connection>> late;
    for (const auto& [fd, connection] : m_connections)
        if (now >= connection->deadline)
            late.push_back(connection);
    for (const auto& connection : late) {
        if ((connection->phase == Connection::Phase::Waiting && connection->head.started()) ||
            connection->phase == Connection::Phase::Body)
            refuse(connection, 408);
        else
            end(connection->fd);
    }
}

int ConnectionFront::waitMilliseconds(Clock::time_point now) const {
    auto next = now + std::chrono::seconds(60);
    if (m_acceptPaused)
        next = std::min(next, m_acceptResumes);
    for (const auto& [fd, connection] : m_connections)
        next = std::min(next, connection->deadline);
    return static_cast<int>(
        std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count()));
}

void ConnectionFront::end(int fd) {
    if (const auto found = m_connections.find(fd); found != m_connections.end())
        release(*found->second);
    ::epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    m_connections.erase(fd);
    ::close(fd);
}

} // namespace fleet
