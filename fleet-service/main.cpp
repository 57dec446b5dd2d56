#include "fleet-service/FleetServer.h"
#include "fleet-service/FleetSettings.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

// Runs the local fleet service until it is interrupted. The first line on standard output is the
// base URL, so a caller that asked for port 0 learns the port that was picked.
int main(int argc, char** argv) {
    const auto commandLine = fleet::CommandLine::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.help) {
        std::fputs(fleet::CommandLine::usage().c_str(), stdout);
        return 0;
    }
    if (!commandLine.settings) {
        std::fprintf(stderr, "fleet-service: %s\n%s", commandLine.error.c_str(),
                     fleet::CommandLine::usage().c_str());
        return 2;
    }
    const fleet::FleetSettings& settings = *commandLine.settings;

    // Signals are taken by sigwait below, never by the server's threads.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    fleet::FleetServer server(settings);
    std::string error;
    if (!server.start(error)) {
        std::fprintf(stderr, "fleet-service: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", server.baseURL().c_str());
    // The demo password is shown only while it is the well-known default.
    if (settings.password == fleet::FleetSettings::kDefaultPassword)
        std::printf("account: user \"%s\", password \"%s\"\n", settings.userName.c_str(),
                    settings.password.c_str());
    else
        std::printf("account: user \"%s\", password as given with --password\n", settings.userName.c_str());
    std::printf("vehicles: %d, seed %llu, now: %s\n", settings.vehicleCount,
                static_cast<unsigned long long>(settings.seed),
                settings.now ? settings.now->isoText().c_str() : "the local time");
    if (settings.admin)
        std::printf("admin: %s%s/faults, /now, /requests (loopback only)\n", server.baseURL().c_str(),
                    fleet::AdminEndpoints::kPrefix);
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
