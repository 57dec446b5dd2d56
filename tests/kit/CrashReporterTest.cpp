#include "platform/kit/CrashReporter.h"

#include "platform/foundation/DataRoot.h"
#include "tests/support/QuietFork.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using platform::CrashReporter;

namespace {

std::vector<std::filesystem::path> reports() {
    std::vector<std::filesystem::path> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(CrashReporter::reportsDirectory(), ignored))
        found.push_back(entry.path());
    return found;
}

// Runs the crash in a child process that started the reporter (and stopped it again when
// `stopped`); the status of the child.
int crashInChild(int signal, bool stopped = false) {
    const pid_t child = quietFork();
    if (child == 0) {
        CrashReporter::start();
        CrashReporter::start(); // a second start changes nothing
        if (stopped)
            CrashReporter::stop();
        raise(signal);
        _exit(0); // not reached: the signal ends the process
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(CrashReporter, writesAReportWithABacktraceAndEndsByTheSignal) {
    std::filesystem::remove_all(CrashReporter::reportsDirectory());
    struct Case {
        int signal;
        const char* name;
    };
    const Case cases[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = reports().size();
        const int status = crashInChild(c.signal);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const auto after = reports();
        ASSERT_EQ(after.size(), before + 1);
        std::optional<std::string> text;
        for (const auto& path : after)
            if (auto contents = platform::readFile(path);
                contents && contents->find(c.name) != std::string::npos)
                text = contents;
        ASSERT_TRUE(text);
        EXPECT_NE(text->find("Backtrace:\n"), std::string::npos);
        EXPECT_NE(text->find("kit_tests"), std::string::npos); // frames of the crashed program
    }
    // Reports are private to the user.
    for (const auto& path : reports())
        EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_read,
                  std::filesystem::perms::none);
    EXPECT_FALSE(CrashReporter::isStarted()); // only the children started it
}

TEST(CrashReporter, oneStoppedAgainWritesNoReport) {
    std::filesystem::remove_all(CrashReporter::reportsDirectory());
    const int status = crashInChild(SIGABRT, true);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_TRUE(reports().empty());
    // The same start that writes a report when not stopped.
    ASSERT_TRUE(WIFSIGNALED(crashInChild(SIGABRT)));
    EXPECT_EQ(reports().size(), 1u);
}
