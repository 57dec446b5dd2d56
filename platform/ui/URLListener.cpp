#include "platform/ui/URLListener.h"

#include "platform/foundation/Log.h"
#include "platform/ui/URLHandover.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kAccepted = "OK\n";
constexpr const char* kRefused = "NO\n";
// Connections taken in one turn of the run loop, so a flood cannot hold the loop.
constexpr int kAcceptsPerTurn = 32;

// The answer is a few bytes on a fresh connection: it fits its buffer, and a client that reads
// nothing loses it rather than holding the listener.
void reply(int fd, const char* text) {
    while (::send(fd, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EINTR) {
    }
}

bool sameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
           credentials.uid == ::getuid();
}

} // namespace

std::unique_ptr<URLListener> URLListener::listen(const std::string& scheme,
                                                 std::function<void(const std::string&)> onURL) {
    Failure failure = Failure::None;
    std::string problem;
    auto listener = listen(scheme, std::move(onURL), failure, problem);
    if (failure == Failure::CannotListen)
        Log::write(problem);
    return listener;
}

std::unique_ptr<URLListener> URLListener::listen(const std::string& scheme,
                                                 std::function<void(const std::string&)> onURL,
                                                 Failure& failure, std::string& problem) {
    failure = Failure::CannotListen;
    problem.clear();
    const auto valid = URLHandover::schemeOfURL(scheme + ":");
    if (!valid) {
        problem = "Cannot listen for URLs of \"" + scheme + "\": not a scheme";
        return nullptr;
    }
    const std::string cannot = "Cannot listen for URLs of \"" + *valid + "\": ";
    std::string why;
    auto folder = PrivateDirectory::openRepairing(URLHandover::kRunFolder, why);
    if (!folder) {
        problem = cannot + why;
        return nullptr;
    }
    std::unique_ptr<URLListener> listener(new URLListener());
    listener->m_scheme = *valid;
    listener->m_onURL = std::move(onURL);
    const std::string lockName = *valid + ".lock";
    auto lock = folder->lock(lockName, false, why);
    if (!lock) {
        if (why == PrivateDirectory::kLockHeldElsewhere) {
            failure = Failure::HeldElsewhere; // another process of the scheme is the running application
            return nullptr;
        }
        problem = cannot + "the lock " + folder->pathOf(lockName).string() + " cannot be taken: " + why;
        return nullptr;
    }
    listener->m_lock = std::move(*lock);
    listener->m_socketName = URLHandover::socketPath(*valid).filename().string();
    const auto socketPath = folder->pathOf(listener->m_socketName).string();
    // Bound through the folder's descriptor, so a link in the folder's place cannot move it.
    const std::string bindPath = folder->descriptorPath(listener->m_socketName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (bindPath.size() >= sizeof address.sun_path) {
        problem = cannot + "the socket path is too long: " + bindPath;
        return nullptr;
    }
    std::memcpy(address.sun_path, bindPath.c_str(), bindPath.size() + 1);
    // With the lock held, a socket in its place was left by a process that ended abruptly;
    // anything else there is not ours to bind over.
    if (const auto entry = folder->status(listener->m_socketName)) {
        const bool removed =
            S_ISSOCK(entry->st_mode)
                ? folder->remove(listener->m_socketName, why)
                : folder->moveDamagedAside(listener->m_socketName,
                                           S_ISDIR(entry->st_mode)   ? "a folder where a socket belongs"
                                           : S_ISLNK(entry->st_mode) ? "a link where a socket belongs"
                                                                     : "a file where a socket belongs",
                                           why);
        if (!removed) {
            problem = cannot + socketPath + " is in the way: " + why;
            return nullptr;
        }
    }
    listener->m_runFolder = std::move(folder);
    const auto failed = [&] {
        problem = cannot + socketPath + ": " + std::strerror(errno);
        return nullptr;
    };
    listener->m_listen = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener->m_listen ||
        ::bind(listener->m_listen.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        listener->m_socketName.clear(); // not ours to remove
        return failed();
    }
    if (::fchmodat(listener->m_runFolder->fd(), listener->m_socketName.c_str(), 0600, 0) != 0 ||
        ::listen(listener->m_listen.get(), 64) != 0)
        return failed();
    listener->m_listenWatch =
        RunLoop::watchReadable(listener->m_listen.get(), [raw = listener.get()] { raw->acceptClients(); });
    failure = Failure::None;
    return listener;
}

URLListener::~URLListener() {
    m_listenWatch.cancel();
    m_clients.clear(); // each watch ends before its connection closes
    std::string problem;
    if (m_listen && m_runFolder && !m_socketName.empty())
        m_runFolder->remove(m_socketName, problem);
    m_listen.reset();
    m_lock.reset(); // releases the lock only after the socket is gone
}

void URLListener::acceptClients() {
    for (int i = 0; i < kAcceptsPerTurn; ++i) {
        FileDescriptor connection(::accept4(m_listen.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting (or out of descriptors: the next turn tries again)
        }
        if (!sameUser(connection.get()))
            continue;
        if (m_clients.size() >= kMaximumClients)
            finish(m_clients.front().id, kRefused);
        Client& client = m_clients.emplace_back();
        client.id = m_nextClientId++;
        client.connection = std::move(connection);
        const uint64_t id = client.id;
        client.watch = RunLoop::watchReadable(client.connection.get(), [this, id] { readFrom(id); });
        client.timeLimit = RunLoop::after(kClientTimeLimitSeconds, [this, id] { finish(id, kRefused); });
    }
}

void URLListener::readFrom(uint64_t id) {
    auto client =
        std::find_if(m_clients.begin(), m_clients.end(), [&](const Client& c) { return c.id == id; });
    if (client == m_clients.end())
        return;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(client->connection.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest comes later, within the client's time
        if (n <= 0)
            return finish(id, kRefused); // ended or failed before its line was whole
        const char* end = static_cast<const char*>(std::memchr(buffer, '\n', size_t(n)));
        client->line.append(buffer, end ? size_t(end - buffer) : size_t(n));
        if (client->line.size() > URLHandover::kMaximumLength + 1) // a carriage return may end it
            return finish(id, kRefused);
        if (end)
            return finish(id, handle(std::move(client->line)));
    }
}

const char* URLListener::handle(std::string line) {
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > URLHandover::kMaximumLength)
        return kRefused;
    // An empty line only asks the application to come to the front.
    if (!line.empty() && URLHandover::schemeOfURL(line) != m_scheme)
        return kRefused;
    dispatchMain([onURL = m_onURL, line] {
        if (onURL)
            onURL(line);
    });
    return kAccepted;
}

void URLListener::finish(uint64_t id, const char* answer) {
    auto client =
        std::find_if(m_clients.begin(), m_clients.end(), [&](const Client& c) { return c.id == id; });
    if (client == m_clients.end())
        return;
    reply(client->connection.get(), answer);
    m_clients.erase(client); // the watch and the time limit end before the connection closes
}

} // namespace platform
