#pragma once

#include "fleet-service/Calendar.h"

#include <mutex>
#include <optional>

namespace fleet {

// The service's "now": the machine's local time, or a moment fixed for tests and demonstrations.
class ServiceClock {
public:
    explicit ServiceClock(std::optional<LocalMoment> fixed = std::nullopt) : m_fixed(fixed) {}

    LocalMoment now() const;
    bool isFixed() const;
    // A moment to hold still at, or nothing to follow the machine's clock again.
    void setFixed(std::optional<LocalMoment> moment);

private:
    mutable std::mutex m_mutex;
    std::optional<LocalMoment> m_fixed;
};

} // namespace fleet
