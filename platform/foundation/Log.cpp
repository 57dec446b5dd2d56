/*
 * Sends each line, under one lock, to two places: a capture list for tests and, while echo is on,
 * standard error and syslog at notice level. The two switches are independent of each other.
 */
#include "platform/foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <syslog.h>

namespace platform {

namespace {
struct LogState {
    std::mutex mutex;
    bool capturing = false;
    bool echo = true;
    std::vector<std::string> lines;
};
LogState& state() {
    // Never destroyed: threads that outlive the exit's destructors (the network thread) still log.
    static auto* const s = new LogState;
    return *s;
}
} // namespace

void Log::write(const std::string& line) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Capture keeps every line from startCapture on, until clearCapture empties the list, whether
    // echo is on or off.
    if (s.capturing)
        s.lines.push_back(line);
    if (s.echo) {
        std::fprintf(stderr, "%s\n", line.c_str());
        syslog(LOG_NOTICE, "%s", line.c_str());
    }
}

void Log::startCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.capturing = true;
}

std::vector<std::string> Log::capturedLines() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.lines;
}

void Log::clearCapture() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.lines.clear();
}

void Log::setEcho(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = on;
}

} // namespace platform
