#include "tests/support/QuietFork.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Whether every thread of this process but the calling one is asleep or stopped.
bool othersSleep() {
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (task.path().filename() == self)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue; // the thread has ended
        // The state follows the name, which is in parentheses and may hold any character.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size())
            continue;
        const char state = line[close + 2];
        if (state != 'S' && state != 'T' && state != 't')
            return false;
    }
    return true;
}

} // namespace

pid_t quietFork() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Asked twice in a row, so a thread between two sleeps is not taken for a sleeping one.
    int quietReadings = 0;
    while (quietReadings < 2 && std::chrono::steady_clock::now() < limit) {
        if (othersSleep()) {
            ++quietReadings;
        } else {
            quietReadings = 0;
            std::this_thread::yield();
        }
    }
    return ::fork();
}
