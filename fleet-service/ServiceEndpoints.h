#pragma once

#include "fleet-service/Calendar.h"
#include "fleet-service/DemoFleet.h"
#include "fleet-service/DemoTiles.h"
#include "fleet-service/SessionStore.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fleet {

// One answer of the service before it goes on the wire.
struct Answer {
    Answer() = default;
    Answer(int status, std::string body) : status(status), body(std::move(body)) {}

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

// One request of a client, as far as the endpoints need it.
struct ServiceRequest {
    std::string method;
    std::string path;
    // Query parameters only; form fields stay in `body`.
    std::multimap<std::string, std::string> query;
    std::string body;
    // The "Authorization" header; empty when there is none.
    std::string authorization;
};

// The service's own paths: the login and logout, and the account's vehicles, live states, day
// tracks, routes, service data and holder, each behind the bearer token of a live session; and
// the map tiles of the demo city.
class ServiceEndpoints {
public:
    ServiceEndpoints(const DemoFleet& fleet, SessionStore& sessions, std::function<LocalMoment()> now);

    // `authorized` tells whether the request carried the token of a live session.
    Answer answer(const ServiceRequest& request, bool& authorized) const;

    // The form fields of a body "a=1&b=2", decoded; the first of repeated keys counts.
    static std::map<std::string, std::string> decodeForm(const std::string& body);
    // The token of a "Bearer <token>" header; empty for any other header.
    static std::string bearerToken(const std::string& authorization);

    static constexpr int kDefaultPageSize = 20;
    static constexpr int kMaxPageSize = 1000;

private:
    Answer login(const ServiceRequest& request) const;
    Answer logout(const std::string& token) const;
    Answer vehicles(const ServiceRequest& request) const;
    Answer forVehicle(const ServiceRequest& request) const;
    // The demo city's map tiles: open to every client, as a tile server is.
    Answer tile(const ServiceRequest& request) const;

    const DemoFleet& m_fleet;
    DemoTiles m_tiles;
    SessionStore& m_sessions;
    std::function<LocalMoment()> m_now;
};

} // namespace fleet
