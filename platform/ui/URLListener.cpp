#include "platform/ui/URLListener.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateDirectory.h"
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
    std::string problem;
    auto folder = PrivateDirectory::open(URLHandover::kRunFolder, true, problem);
    if (!folder) {
        Log::write("Cannot listen for URLs of \"" + *valid + "\": " + problem);
        return nullptr;
    }
    std::unique_ptr<URLListener> listener(new URLListener());
    listener->m_scheme = *valid;
    listener->m_onURL = std::move(onURL);
    const std::string lockName = *valid + ".lock";
    auto lock = folder->lock(lockName, false, problem);
    if (!lock) {
        if (problem != PrivateDirectory::kLockHeldElsewhere)
            Log::write("Cannot listen for URLs of \"" + *valid + "\": the lock " +
                       folder->pathOf(lockName).string() + " cannot be taken: " + problem);
        return nullptr; // else another process of the scheme is the running application
    }
    listener->m_lock = std::move(*lock);
    listener->m_socketName = URLHandover::socketPath(*valid).filename().string();
    // Bound through the folder's descriptor, so a link in the folder's place cannot move it.
    const std::string bindPath = folder->descriptorPath(listener->m_socketName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bindPath.size() >= sizeof address.sun_path) {
        Log::write("The URL socket path is too long: " + bindPath);
        return nullptr;
    }
    std::memcpy(address.sun_path, bindPath.c_str(), bindPath.size() + 1);
    folder->remove(listener->m_socketName, problem); // left behind by a process that ended abruptly
    listener->m_runFolder = std::move(folder);
    listener->m_listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener->m_listenFd < 0 ||
        ::bind(listener->m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Log::write("Could not listen for URLs on " + URLHandover::socketPath(*valid).string() + ": " +
                   std::strerror(errno));
        listener->m_socketName.clear(); // not ours to remove
        return nullptr;
    }
    if (::fchmodat(listener->m_runFolder->fd(), listener->m_socketName.c_str(), 0600, 0) != 0 ||
        ::listen(listener->m_listenFd, 16) != 0 || ::pipe2(listener->m_wakeFds, O_CLOEXEC) != 0) {
        Log::write("Could not listen for URLs on " + URLHandover::socketPath(*valid).string() + ": " +
                   std::strerror(errno));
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
    std::string problem;
    if (m_listenFd >= 0 && m_runFolder && !m_socketName.empty())
        m_runFolder->remove(m_socketName, problem);
    closeFd(m_listenFd);
    closeFd(m_wakeFds[0]);
    closeFd(m_wakeFds[1]);
    m_lock.reset(); // releases the lock only after the socket is gone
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
