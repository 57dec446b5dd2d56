#pragma once

#include "fleet-service/Calendar.h"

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
    // How long an idle kept-alive connection stays open. The server only notices that it is
    // stopping once that time has run out, so it is kept short.
    int keepAliveSeconds = 1;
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
