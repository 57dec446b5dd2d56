#pragma once

#include <string>
#include <vector>

namespace platform {

// The system log: one line per message to standard error and syslog. Callers format the text;
// nothing secret is ever passed here.
class Log {
public:
    static void write(const std::string& line);

    // Tests read what was logged instead of scraping standard error.
    static void startCapture();
    static std::vector<std::string> capturedLines();
    static void clearCapture();
    // Standard error and syslog on or off (tests keep them quiet).
    static void setEcho(bool on);
};

} // namespace platform
