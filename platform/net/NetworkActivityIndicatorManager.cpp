#include "platform/net/NetworkActivityIndicatorManager.h"

#include "platform/net/NeverDestroyed.h"

namespace platform {

NetworkActivityIndicatorManager& NetworkActivityIndicatorManager::sharedManager() {
    // Never destroyed: request and network threads use it while the process exits.
    static NeverDestroyed<NetworkActivityIndicatorManager> manager;
    return manager.get();
}

void NetworkActivityIndicatorManager::decrementActivityCount() {
    int count = m_activityCount.load();
    while (count > 0 && !m_activityCount.compare_exchange_weak(count, count - 1)) {
    }
}

} // namespace platform
