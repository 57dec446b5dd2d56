#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <string>

namespace platform {

template <class T> class NeverDestroyed;

// Tells whether the network is reachable. Once started, it decides on the network thread
// whether this machine has a route to the monitored host (any default route when no host is
// set; a loopback host is reachable while the loopback interface is up) and decides again
// whenever interfaces, addresses or routes change, and when asked. Until its first report it
// reports the status as unknown, which is not reachable.
class NetworkReachabilityManager {
public:
    enum class Status { Unknown = -1, NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };

    static NetworkReachabilityManager& sharedManager();

    // Starts monitoring (any thread); later calls do nothing. The first report follows shortly.
    void startMonitoring();
    void stopMonitoring();

    // The host whose route decides (a name or an address literal); empty for any default route.
    void setHost(std::string host);
    // Decides again now, on the network thread (when monitoring).
    void refresh();

    Status networkReachabilityStatus() const;
    bool isReachable() const;

    // Called on the main queue with each reported status that differs from the one before.
    void setReachabilityStatusChangeBlock(std::function<void(Status)> block);

    // Tests pin the reported status; nothing returns to reporting what was decided.
    void overrideStatus(std::optional<Status> status);

    // Decides on the calling thread, without reporting (the network thread's check).
    Status currentStatus() const;

private:
    friend class NeverDestroyed<NetworkReachabilityManager>;
    NetworkReachabilityManager() = default;
    void beginMonitoringOnNetworkThread();
    void report(Status status);

    mutable std::mutex m_mutex;
    std::string m_host;
    std::shared_ptr<std::function<void(Status)>> m_changeBlock;
    std::atomic<bool> m_monitoring{false};
    std::atomic<bool> m_watching{false};
    std::atomic<int> m_status{static_cast<int>(Status::Unknown)};
    std::atomic<bool> m_overridden{false};
    std::atomic<int> m_overrideStatus{static_cast<int>(Status::Unknown)};
};

} // namespace platform
