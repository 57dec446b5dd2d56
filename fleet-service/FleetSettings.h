#pragma once

#include "fleet-service/Calendar.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// Everything the service can be told at start.
struct FleetSettings {
    std::string host = "127.0.0.1";
    // 0 picks a free port.
    int port = 8470;
    std::string userName = "demo";
    std::string password = "demo";
    int vehicleCount = 45;
    uint64_t seed = 1;
    // A fixed moment for the live state, the day's end of track and route; the machine's local time
    // when not set.
    std::optional<LocalMoment> now;
    // The admin paths under "/_admin" (faults, time, journal), answered only to loopback peers.
    bool admin = true;
    // One log line per request.
    bool logRequests = true;
    // How long a kept-alive connection may wait for its next request before it is closed. Waiting
    // costs no thread, so a client polling every few seconds keeps its connection.
    std::chrono::milliseconds keepAliveIdle{5000};
    // How long a request (head and body) may take to come in whole; a slower client gets 408 and
    // its connection ends.
    std::chrono::milliseconds headerDeadline{10000};
    // Caps on a request's head (request line and header lines); more gets 431 and the connection ends.
    size_t headerBytes = 16384;
    size_t headerLines = 100;
    // Requests one kept-alive connection serves before the service closes it.
    int requestsPerConnection = 100;
    // Connections waiting to be accepted.
    int backlog = 1024;
    // Requests served at once.
    int threads = 32;
    // Where the live sessions are kept across restarts; in memory only when not set.
    std::optional<std::filesystem::path> sessionsFile;

    static constexpr const char* kDefaultUserName = "demo";
    static constexpr const char* kDefaultPassword = "demo";
};

// The outcome of reading the command line.
struct CommandLine {
    std::optional<FleetSettings> settings;
    bool help = false;
    std::string error;

    static CommandLine parse(const std::vector<std::string>& arguments);
    static std::string usage();
};

} // namespace fleet
