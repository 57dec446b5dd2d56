#include "platform/net/NetworkActivityIndicatorManager.h"

namespace platform {

NetworkActivityIndicatorManager& NetworkActivityIndicatorManager::sharedManager() {
    static NetworkActivityIndicatorManager manager;
    return manager;
}

void NetworkActivityIndicatorManager::decrementActivityCount() {
    int count = m_activityCount.load();
    while (count > 0 && !m_activityCount.compare_exchange_weak(count, count - 1)) {
    }
}

} // namespace platform
