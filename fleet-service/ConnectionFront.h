#pragma once

#include "fleet-service/HeadReader.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace httplib {
class ThreadPool;
} // namespace httplib

namespace fleet {

class ConnectionStream;

// What one client may take of the service.
struct ConnectionLimits {
    // Connections waiting to be accepted.
    int backlog = 1024;
    // How long a kept-alive connection may wait with no new request.
    std::chrono::milliseconds idleWait{5000};
    // How long a request's head (and body) may take to come in whole, from its first byte, or from
    // the connection's start for its first request.
    std::chrono::milliseconds headDeadline{10000};
    size_t headBytes = 16384;
    size_t headLines = 100;
    // Bytes of a request's body; a head that announces more is refused.
    uint64_t bodyBytes = 1 << 20;
    // Bytes that unfinished bodies may hold for all connections together, beyond a small part of each
    // that is always read: a larger body has room made for it whole before more of it is read, or
    // waits in the kernel's buffers, in turn, until others are served.
    size_t bodiesHeld = 32 << 20;
    size_t requestsPerConnection = 100;
    std::chrono::milliseconds writeTimeout{5000};
    // Requests served at once.
    int threads = 32;
};

// The listening side of the service: one thread accepts connections and gathers each request, head
// and body, without blocking, so idle and slow clients cost a descriptor and a buffer, never a worker.
// A whole request goes to a pool of workers that serve it; a kept-alive connection then comes back
// here to wait for its next one. Heads over the caps or that cannot be framed, requests late past
// their deadline and idle connections past their wait are ended here.
class ConnectionFront {
public:
    // Serves one request, whole in the stream, on a worker; true when the connection may carry
    // another. `last` says that this is its last request.
    using Serve = std::function<bool(ConnectionStream& stream, bool last)>;
    // The whole answer sent for a refused request (400, 408, 413, 431, 501) before its connection ends.
    using Refusal = std::function<std::string(int status)>;

    ConnectionFront(ConnectionLimits limits, Serve serve, Refusal refusal);
    ~ConnectionFront();
    ConnectionFront(const ConnectionFront&) = delete;
    ConnectionFront& operator=(const ConnectionFront&) = delete;

    // Binds and listens (port 0 picks a free one), then starts accepting; false with the reason when
    // the address or port cannot be had.
    bool start(const std::string& host, int port, std::string& error);
    // Stops accepting, ends the connections waiting here and waits for the requests being served.
    void stop();

    int port() const { return m_port; }
    int listeningSocket() const { return m_listenFd; }

private:
    struct Connection;

    void run();
    void accept();
    void readFrom(const std::shared_ptr<Connection>& connection);
    void advance(const std::shared_ptr<Connection>& connection, HeadReader::State state);
    void frame(const std::shared_ptr<Connection>& connection);
    void gather(const std::shared_ptr<Connection>& connection);
    size_t roomFor(const Connection& connection) const;
    bool fits(size_t room) const;
    void makeRoom(const std::shared_ptr<Connection>& connection);
    void release(Connection& connection);
    void listenTo(Connection& connection, bool reading);
    void dispatch(const std::shared_ptr<Connection>& connection);
    void serve(const std::shared_ptr<Connection>& connection);
    void handBack(const std::shared_ptr<Connection>& connection);
    void takeReturned();
    void refuse(const std::shared_ptr<Connection>& connection, int status);
    void expire(std::chrono::steady_clock::time_point now);
    int waitMilliseconds(std::chrono::steady_clock::time_point now) const;
    void watch(const std::shared_ptr<Connection>& connection);
    void end(int fd);

    const ConnectionLimits m_limits;
    const Serve m_serve;
    const Refusal m_refusal;
    int m_listenFd = -1;
    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_port = 0;
    bool m_acceptPaused = false;
    std::chrono::steady_clock::time_point m_acceptResumes;
    // Read and written on the front's thread only.
    std::unordered_map<int, std::shared_ptr<Connection>> m_connections;
    // The room made for unfinished bodies past their free part, and the connections that wait for
    // room, oldest first.
    size_t m_bodiesHeld = 0;
    std::deque<std::weak_ptr<Connection>> m_waitingForRoom;
    std::unique_ptr<httplib::ThreadPool> m_workers;
    std::thread m_thread;
    std::mutex m_mutex;
    // Guarded by m_mutex: connections that workers hand back, and whether the front is stopping.
    std::vector<std::shared_ptr<Connection>> m_returned;
    bool m_stopping = false;
};

} // namespace fleet
