#pragma once

#include "fleet-service/FaultInjector.h"
#include "fleet-service/RequestJournal.h"
#include "fleet-service/ServiceClock.h"
#include "fleet-service/ServiceEndpoints.h"

#include <string>

namespace fleet {

// The paths under "/_admin" through which tests steer the service: faults, the clock and the
// journal of requests. They answer plain JSON, not the service's envelopes.
class AdminEndpoints {
public:
    AdminEndpoints(FaultInjector& faults, RequestJournal& journal, ServiceClock& clock);

    // `path` is the whole path, prefix included.
    Answer answer(const std::string& method, const std::string& path, const std::string& body) const;

    static bool isAdminPath(const std::string& path);
    static constexpr const char* kPrefix = "/_admin";

private:
    FaultInjector& m_faults;
    RequestJournal& m_journal;
    ServiceClock& m_clock;
};

} // namespace fleet
