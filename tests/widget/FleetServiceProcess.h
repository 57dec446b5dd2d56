#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The real fleet service executable on a free loopback port, its clock held at a fixed moment so
// that every live answer is the same; steered through its admin paths (faults, request journal).
class FleetServiceProcess {
public:
    static constexpr const char* kNow = "2026-12-14T10:00:00";

    FleetServiceProcess();
    ~FleetServiceProcess();
    FleetServiceProcess(const FleetServiceProcess&) = delete;
    FleetServiceProcess& operator=(const FleetServiceProcess&) = delete;

    bool isRunning() const { return m_pid > 0 && m_port > 0; }
    const std::string& baseURL() const { return m_baseURL; }

    // A new session of the demo account, as the app's login opens it; empty on failure.
    std::string login();
    // The "live" payload the service sends for the vehicle now.
    nlohmann::json live(const std::string& token, int64_t vehicleId);

    // Makes the next answers fail (the admin's fault object); clearing lets waiting answers go.
    bool addFault(const nlohmann::json& fault);
    // Answers held back by a fault's delay right now.
    int waitingAnswers();
    void clearFaults();

    struct Entry {
        std::string method;
        std::string path;
        std::map<std::string, std::string> query;
        int status = 0;
    };
    // The answered requests (not the admin's), in the order their answers went out.
    std::vector<Entry> requests();
    // Requests to the path, in the order they came.
    std::vector<Entry> requestsTo(const std::string& path);
    void clearRequests();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_baseURL;
};
