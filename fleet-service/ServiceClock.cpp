/*
 * Answers "now" from a fixed moment when one is set, else from the system clock; the mutex guards
 * only the fixed moment.
 */
#include "fleet-service/ServiceClock.h"

namespace fleet {

LocalMoment ServiceClock::now() const {
    {
        std::lock_guard lock(m_mutex);
        if (m_fixed)
            return *m_fixed;
    }
    return LocalMoment::fromSystemClock();
}

bool ServiceClock::isFixed() const {
    std::lock_guard lock(m_mutex);
    return m_fixed.has_value();
}

void ServiceClock::setFixed(std::optional<LocalMoment> moment) {
    std::lock_guard lock(m_mutex);
    m_fixed = moment;
}

} // namespace fleet
