#pragma once

#include <atomic>

namespace platform {

template <class T> class NeverDestroyed;

// The network activity indicator: counts the requests of the HTTP client that are running and,
// while switched on, shows whenever one runs. A display reads isNetworkActivityIndicatorVisible.
class NetworkActivityIndicatorManager {
public:
    static NetworkActivityIndicatorManager& sharedManager();

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    int activityCount() const { return m_activityCount; }
    bool isNetworkActivityIndicatorVisible() const { return m_enabled && m_activityCount > 0; }

    // Called by the HTTP client as a request starts and ends (any thread).
    void incrementActivityCount() { ++m_activityCount; }
    void decrementActivityCount();

private:
    friend class NeverDestroyed<NetworkActivityIndicatorManager>;
    NetworkActivityIndicatorManager() = default;

    std::atomic<bool> m_enabled{false};
    std::atomic<int> m_activityCount{0};
};

} // namespace platform
