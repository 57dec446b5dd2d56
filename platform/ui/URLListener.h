#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/PrivateDirectory.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {

// The receiving end of URL hand-over: listens on the scheme's socket and hands every URL of the
// scheme that a process of the same user sends to the main queue. Only one process per scheme
// listens (an advisory lock decides); the socket is removed when the listener ends.
class URLListener {
public:
    // Nothing when another process listens for the scheme already, or the socket cannot be made.
    static std::unique_ptr<URLListener> listen(const std::string& scheme,
                                               std::function<void(const std::string& url)> onURL);
    ~URLListener();
    URLListener(const URLListener&) = delete;
    URLListener& operator=(const URLListener&) = delete;

    const std::string& scheme() const { return m_scheme; }

private:
    URLListener() = default;
    void serve();
    void handle(int connection);

    std::string m_scheme;
    std::optional<PrivateDirectory> m_runFolder;
    std::string m_socketName;
    std::function<void(const std::string&)> m_onURL;
    FileDescriptor m_lock;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace platform
