#pragma once

#include "fleet-service/Calendar.h"
#include "fleet-service/DemoFleet.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fleet {

// The service's answers as JSON text. Each is built from the client's own record and envelope
// classes and written by their mapper, so the service and the client always agree on every key.
class FleetAnswers {
public:
    // An envelope with no payload: "total" 0 and the status.
    static std::string failure(int64_t code, const std::string& description);
    // An envelope with no payload that reports success (the logout's answer).
    static std::string success();
    static std::string token(const std::string& accessToken);
    static std::string vehicles(const std::vector<const FleetVehicle*>& page, int64_t total);
    static std::string user(const AccountHolder& holder);
    static std::string live(const FleetVehicle& vehicle, const LiveState& state);
    static std::string info(const FleetVehicle& vehicle, const LiveState& state);
    static std::string map(const CalendarDay& day, const std::vector<TrackPoint>& points);
    static std::string route(const std::vector<RouteEntry>& entries);

    static constexpr const char* kParkingLabel = "Parking";
    static constexpr const char* kDrivingLabel = "Driving";
    static constexpr const char* kTokenType = "bearer";
};

} // namespace fleet
