#pragma once

#include "fleet-service/AdminEndpoints.h"
#include "fleet-service/DemoFleet.h"
#include "fleet-service/FaultInjector.h"
#include "fleet-service/FleetSettings.h"
#include "fleet-service/RequestJournal.h"
#include "fleet-service/ServiceClock.h"
#include "fleet-service/ServiceEndpoints.h"
#include "fleet-service/SessionStore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace fleet {

class ConnectionFront;

// The local stand-in for the fleet-tracking service: an HTTP server on its own threads that answers
// the service's paths from the demo fleet, obeys the faults that tests put in, and logs one line per
// request (method, path, status, time; never a password or token).
class FleetServer {
public:
    using LogSink = std::function<void(const std::string& line)>;

    // Without a sink the lines go to standard error.
    explicit FleetServer(FleetSettings settings, LogSink log = {});
    ~FleetServer();
    FleetServer(const FleetServer&) = delete;
    FleetServer& operator=(const FleetServer&) = delete;

    // Binds and starts serving; false with the reason when the address or port cannot be had.
    bool start(std::string& error);
    // Lets waiting answers go, stops serving and waits for the server's threads.
    void stop();

    int port() const { return m_port; }
    // "http://<host>:<port>", the base URL clients use.
    std::string baseURL() const;

    const FleetSettings& settings() const { return m_settings; }
    const DemoFleet& fleet() const { return m_fleet; }
    FaultInjector& faults() { return m_faults; }
    RequestJournal& journal() { return m_journal; }
    ServiceClock& clock() { return m_clock; }

private:
    class RequestServer;

    void handle(const httplib::Request& request, httplib::Response& response);
    void log(const std::string& line) const;
    // The whole answer to a request refused before a worker had it: too large, malformed or late.
    std::string refusal(int status) const;

    const FleetSettings m_settings;
    const LogSink m_log;
    const DemoFleet m_fleet;
    SessionStore m_sessions;
    ServiceClock m_clock;
    FaultInjector m_faults;
    RequestJournal m_journal;
    ServiceEndpoints m_endpoints;
    AdminEndpoints m_admin;
    std::unique_ptr<RequestServer> m_server;
    std::unique_ptr<ConnectionFront> m_front;
    int m_port = 0;
    mutable std::mutex m_logMutex;
};

} // namespace fleet
