#pragma once

#include <filesystem>

namespace platform {

// The crash-report client. Once started, a fatal signal (segmentation fault, bus error, illegal
// instruction, arithmetic error, abort) writes a report with the signal, the process, the time
// and a backtrace to a new private file in the crash folder under the data root; then the
// process ends by that signal as it would have without the client.
class CrashReporter {
public:
    // Installs the signal handlers and prepares the crash folder; later calls do nothing.
    static void start();
    static bool isStarted();
    // Puts back the signal actions that were in place before start, so that a test can start an
    // application again in the same process and see it start the client.
    static void stop();
    // The folder that reports are written to.
    static std::filesystem::path reportsDirectory();

    static constexpr const char* kReportsFolder = "CrashReports";
};

} // namespace platform
