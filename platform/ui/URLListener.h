#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/foundation/RunLoop.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The receiving end of URL hand-over: listens on the scheme's socket and hands every URL of the
// scheme that a process of the same user sends to the main queue, and the empty text for a
// hand-over that only asks the application to come to the front. Only one process per scheme
// listens (an advisory lock decides); the socket is removed when the listener ends.
// Clients are served on the main run loop side by side, never waited for: each has a short time
// in all to send its line, and at most kMaximumClients are open at once (the oldest makes room),
// so a process that holds a connection or sends its line a byte at a time delays no other.
class URLListener {
public:
    // Nothing when another process listens for the scheme already, or the socket cannot be made
    // (logged). Made and ended on the main thread.
    static std::unique_ptr<URLListener> listen(const std::string& scheme,
                                               std::function<void(const std::string& url)> onURL);
    // Why listen gave nothing.
    enum class Failure {
        None,
        HeldElsewhere, // another process holds the scheme's lock: it is the running application
        CannotListen,  // the socket cannot be made; problem says what and where (not logged)
    };
    // Entries of the run folder that are not what they must be (a link or folder at the lock or
    // the socket, the folder itself a link or a file) are moved aside and made anew, logged.
    static std::unique_ptr<URLListener> listen(const std::string& scheme,
                                               std::function<void(const std::string& url)> onURL,
                                               Failure& failure, std::string& problem);
    ~URLListener();
    URLListener(const URLListener&) = delete;
    URLListener& operator=(const URLListener&) = delete;

    const std::string& scheme() const { return m_scheme; }

    // A client that has not sent its whole line this long after it connected is turned away.
    static constexpr double kClientTimeLimitSeconds = 2.0;
    static constexpr size_t kMaximumClients = 8;

private:
    struct Client {
        uint64_t id = 0;
        FileDescriptor connection;
        std::string line;
        DescriptorWatch watch;
        DelayedCall timeLimit;
    };

    URLListener() = default;
    void acceptClients();
    void readFrom(uint64_t id);
    // Answers the client and closes its connection.
    void finish(uint64_t id, const char* answer);
    // The answer to a whole line; hands a URL of the scheme on.
    const char* handle(std::string line);

    std::string m_scheme;
    std::optional<PrivateDirectory> m_runFolder;
    std::string m_socketName;
    std::function<void(const std::string&)> m_onURL;
    FileDescriptor m_lock;
    FileDescriptor m_listen;
    DescriptorWatch m_listenWatch;
    // Oldest first.
    std::list<Client> m_clients;
    uint64_t m_nextClientId = 1;
};

} // namespace platform
