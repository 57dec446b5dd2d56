/*
 * Hands one gathered request to the HTTP library from memory and writes the answer straight to the
 * socket. Reads copy from the request string and move an offset until the string is used up.
 * Writes loop over non-blocking sends and use poll to wait for room, with each wait bounded by the
 * write timeout. The peer and local addresses are read from the socket itself.
 */
#include "fleet-service/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fleet {

namespace {

// For a family other than IPv4 or IPv6, `ip` becomes empty and `port` keeps its old value.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(int fd, std::string request, std::chrono::milliseconds writeTimeout)
    : m_fd(fd), m_request(std::move(request)), m_writeTimeout(writeTimeout) {}

// Polls in slices of at most 60 s and works out the time left on each round, so an interrupted
// poll goes on with what remains instead of starting the full wait again. Returns false once the
// deadline has passed or poll fails.
bool ConnectionStream::waitFor(short events, Clock::time_point deadline) const {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{m_fd, events, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// True only while request bytes are left unread; the socket itself is never polled for reading.
bool ConnectionStream::is_readable() const {
    return m_offset < m_request.size();
}

bool ConnectionStream::is_writable() const {
    return waitFor(POLLOUT, Clock::now() + m_writeTimeout);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    // Past the request its stream ends: a body without a length is empty, as it is in HTTP/1.1.
    const size_t n = std::min(size, m_request.size() - m_offset);
    std::memcpy(ptr, m_request.data() + m_offset, n);
    m_offset += n;
    return static_cast<ssize_t>(n);
}

// Each stall waits afresh for up to the write timeout, so a client that is slow but keeps taking
// bytes lets the write finish. Returns -1 on a closed socket, an error or a timeout, and part of
// the answer may already have been sent by then.
ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(m_fd, ptr + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) ||
            !waitFor(POLLOUT, Clock::now() + m_writeTimeout))
            return -1;
    }
    return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

} // namespace fleet
