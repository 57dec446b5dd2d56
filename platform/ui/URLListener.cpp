#include "platform/ui/URLListener.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/URLHandover.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr double kReadTimeoutSeconds = 2.0;

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void reply(int fd, const char* text) {
    const size_t length = std::strlen(text);
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n = ::send(fd, text + sent, length - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace

std::unique_ptr<URLListener> URLListener::listen(const std::string& scheme,
                                                 std::function<void(const std::string&)> onURL) {
    const auto valid = URLHandover::schemeOfURL(scheme + ":");
    if (!valid)
        return nullptr;
    const auto directory = URLHandover::runDirectory();
    if (!makePrivateDirectories(directory))
        return nullptr;
    std::unique_ptr<URLListener> listener(new URLListener());
    listener->m_scheme = *valid;
    listener->m_onURL = std::move(onURL);
    const auto lockPath = directory / (*valid + ".lock");
    listener->m_lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (listener->m_lockFd < 0 || ::flock(listener->m_lockFd, LOCK_EX | LOCK_NB) != 0)
        return nullptr; // another process of the scheme is the running application
    listener->m_socketPath = URLHandover::socketPath(*valid).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (listener->m_socketPath.size() >= sizeof address.sun_path) {
        Log::write("The URL socket path is too long: " + listener->m_socketPath);
        listener->m_socketPath.clear();
        return nullptr;
    }
    std::memcpy(address.sun_path, listener->m_socketPath.c_str(), listener->m_socketPath.size() + 1);
    ::unlink(listener->m_socketPath.c_str()); // left behind by a process that ended abruptly
    listener->m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->m_listenFd < 0 ||
        ::bind(listener->m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(listener->m_socketPath.c_str(), 0600) != 0 || ::listen(listener->m_listenFd, 16) != 0 ||
        ::pipe2(listener->m_wakeFds, O_CLOEXEC) != 0) {
        Log::write("Could not listen for URLs on " + listener->m_socketPath + ": " + std::strerror(errno));
        return nullptr;
    }
    listener->m_thread = std::thread([raw = listener.get()] { raw->serve(); });
    return listener;
}

URLListener::~URLListener() {
    if (m_thread.joinable()) {
        const char byte = 'x';
        while (::write(m_wakeFds[1], &byte, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    if (m_listenFd >= 0 && !m_socketPath.empty())
        ::unlink(m_socketPath.c_str());
    closeFd(m_listenFd);
    closeFd(m_wakeFds[0]);
    closeFd(m_wakeFds[1]);
    closeFd(m_lockFd); // releases the lock only after the socket is gone
}

void URLListener::serve() {
    for (;;) {
        pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents & POLLIN) {
            const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                handle(connection);
                ::close(connection);
            }
        }
    }
}

void URLListener::handle(int connection) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.uid != getuid())
        return;
    timeval tv{};
    tv.tv_sec = time_t(kReadTimeoutSeconds);
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string line;
    char buffer[1024];
    bool complete = false;
    while (!complete && line.size() <= URLHandover::kMaximumLength) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                complete = true;
                break;
            }
            line += buffer[i];
        }
    }
    if (!complete || line.size() > URLHandover::kMaximumLength) {
        reply(connection, "NO\n");
        return;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty()) { // only asks the application to come to the front
        reply(connection, "OK\n");
        return;
    }
    if (URLHandover::schemeOfURL(line) != m_scheme) {
        reply(connection, "NO\n");
        return;
    }
    dispatchMain([onURL = m_onURL, line] {
        if (onURL)
            onURL(line);
    });
    reply(connection, "OK\n");
}

} // namespace platform
