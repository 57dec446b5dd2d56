/*
 * Decides reachability by asking the kernel for a route, not by sending traffic. It decides again
 * on the network thread when a netlink socket reports link, address or route changes, or every
 * kPollInterval seconds when that socket cannot be opened. startMonitoring posts the setup to the
 * network thread, and every decision goes through report. report drops a decision while not
 * monitoring or when it is unchanged, and otherwise hands it to the change block on the main
 * queue. m_mutex guards the host and the block; the status and flags are atomics read from any
 * thread.
 */
#include "platform/net/NetworkReachabilityManager.h"

#include "platform/net/NeverDestroyed.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkThread.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace platform {

namespace {

// Seconds between checks when interface changes cannot be watched.
constexpr double kPollInterval = 10.0;

// Whether the kernel has a route to the address: connecting a datagram socket sends nothing but
// fails without one.
bool hasRouteTo(const sockaddr* address, socklen_t length) {
    // A socket that cannot be made counts as no route.
    const int fd = socket(address->sa_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool routed = connect(fd, address, length) == 0;
    // Closed on both paths; only the connect result is kept.
    close(fd);
    return routed;
}

bool hasRouteToIPv4(const char* text) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    if (inet_pton(AF_INET, text, &address.sin_addr) != 1)
        return false;
    return hasRouteTo(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool hasRouteToIPv6(const char* text) {
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(9);
    if (inet_pton(AF_INET6, text, &address.sin6_addr) != 1)
        return false;
    return hasRouteTo(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Documentation addresses: never contacted, they only ask whether a default route exists.
bool hasDefaultRoute() {
    // Either family is enough, so a machine with only an IPv6 default route still counts as
    // reachable.
    return hasRouteToIPv4("192.0.2.1") || hasRouteToIPv6("2001:db8::1");
}

int openInterfaceWatch() {
    // Non-blocking, so the drain loop in beginMonitoringOnNetworkThread ends when the queue is
    // empty instead of hanging.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    // These groups make the kernel send a message on each link, address or route change. Only the
    // arrival of a message matters; its content is never read.
    address.nl_groups =
        RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    // Returns -1 on any failure, and the caller then polls instead.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

NetworkReachabilityManager& NetworkReachabilityManager::sharedManager() {
    // Never destroyed: request and network threads use it while the process exits.
    static NeverDestroyed<NetworkReachabilityManager> manager;
    return manager.get();
}

NetworkReachabilityManager::Status NetworkReachabilityManager::currentStatus() const {
    // The host is copied under the lock so the route checks below run without holding it.
    std::string host;
    {
        std::lock_guard lock(m_mutex);
        host = m_host;
    }
    // Brackets around an IPv6 literal, as in "[::1]", are removed so inet_pton can read it.
    if (!host.empty() && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    bool reachable = false;
    in6_addr ipv6{};
    in_addr ipv4{};
    // Only address literals are checked against their own route. A host name is not resolved here
    // and falls back to the default-route check.
    if (host == "localhost")
        reachable = hasRouteToIPv4("127.0.0.1") || hasRouteToIPv6("::1");
    else if (inet_pton(AF_INET, host.c_str(), &ipv4) == 1)
        reachable = hasRouteToIPv4(host.c_str());
    else if (inet_pton(AF_INET6, host.c_str(), &ipv6) == 1)
        reachable = hasRouteToIPv6(host.c_str());
    else
        reachable = hasDefaultRoute();
    // Only these two outcomes are produced; ReachableViaWWAN is never decided here.
    return reachable ? Status::ReachableViaWiFi : Status::NotReachable;
}

void NetworkReachabilityManager::report(Status status) {
    // Decisions still queued after stopMonitoring are dropped here.
    if (!m_monitoring)
        return;
    // exchange stores and compares in one step, so equal reports in a row reach the block once.
    // Because stopMonitoring resets to Unknown, the first report after a restart always goes
    // through.
    if (m_status.exchange(static_cast<int>(status)) == static_cast<int>(status))
        return;
    // The block is copied out as a shared_ptr, so replacing it under the lock cannot destroy it
    // while the main queue still has to run it.
    std::shared_ptr<std::function<void(Status)>> block;
    {
        std::lock_guard lock(m_mutex);
        block = m_changeBlock;
    }
    if (block)
        dispatchMain([block, status] { (*block)(status); });
}

void NetworkReachabilityManager::setReachabilityStatusChangeBlock(std::function<void(Status)> block) {
    std::lock_guard lock(m_mutex);
    // An empty function is stored as null, so report skips dispatching.
    m_changeBlock = block ? std::make_shared<std::function<void(Status)>>(std::move(block)) : nullptr;
}

void NetworkReachabilityManager::startMonitoring() {
    // Only the first call since the last stopMonitoring goes on.
    if (m_monitoring.exchange(true))
        return;
    NetworkThread::shared().post([this] { beginMonitoringOnNetworkThread(); });
}

void NetworkReachabilityManager::beginMonitoringOnNetworkThread() {
    // The watch or ticker is set up once. A restart after stopMonitoring reuses it and only
    // reports anew.
    if (!m_watching.exchange(true)) {
        auto& thread = NetworkThread::shared();
        const int fd = openInterfaceWatch();
        if (fd >= 0) {
            thread.watchDescriptor(fd, [this, fd] {
                char buffer[8192];
                // All queued messages are drained first, so a burst of changes gives one decision
                // per wake.
                while (recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                report(currentStatus());
            });
        } else {
            thread.addTicker(kPollInterval, [this] { report(currentStatus()); });
        }
    }
    // The first report comes right away instead of waiting for a change.
    report(currentStatus());
}

void NetworkReachabilityManager::stopMonitoring() {
    m_monitoring = false;
    // Back to Unknown, so networkReachabilityStatus reads as not reachable until monitoring
    // reports again.
    m_status = static_cast<int>(Status::Unknown);
}

void NetworkReachabilityManager::setHost(std::string host) {
    {
        std::lock_guard lock(m_mutex);
        m_host = std::move(host);
    }
    // With monitoring on, the new host is decided at once; otherwise it waits for startMonitoring.
    refresh();
}

void NetworkReachabilityManager::refresh() {
    if (m_monitoring)
        NetworkThread::shared().post([this] { report(currentStatus()); });
}

NetworkReachabilityManager::Status NetworkReachabilityManager::networkReachabilityStatus() const {
    // While overridden, decisions still update m_status but are not shown.
    if (m_overridden)
        return static_cast<Status>(m_overrideStatus.load());
    return static_cast<Status>(m_status.load());
}

bool NetworkReachabilityManager::isReachable() const {
    const Status status = networkReachabilityStatus();
    return status == Status::ReachableViaWWAN || status == Status::ReachableViaWiFi;
}

void NetworkReachabilityManager::overrideStatus(std::optional<Status> status) {
    // The value is stored before the flag, so a reader that sees the flag set finds the pinned
    // value. With nothing given, only the flag is cleared.
    if (status)
        m_overrideStatus = static_cast<int>(*status);
    m_overridden = status.has_value();
}

} // namespace platform
