/*
 * Runs the receiver executable as a separate process to check its command line and its life as a
 * running application. runReceiver spawns it with this process's environment, sends its standard
 * error to a file under the data root, waits for it to end and reads that file back.
 * contextSwitches sums the voluntary and nonvoluntary switch counts of every thread of a child
 * that is still running. The second test listens on the "uireport" scheme while a UiDriver pumps
 * the main loop, so the child's reports arrive as URLs. It then starts the child, watches it idle,
 * starts it twice more and sends SIGTERM, waiting for the report of each step before the next.
 */
#include "tests/support/UiDriver.h"

#include "platform/foundation/DataRoot.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so the children can be given this process's environment unchanged.
extern char** environ;

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Context switches of every thread of a process: a thread that sleeps until something happens
// makes none.
long contextSwitches(pid_t pid) {
    long total = 0;
    std::error_code error;
    // The error_code form turns a missing /proc folder, or a process that has already ended, into
    // an empty loop and a sum of 0 instead of an exception.
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // rfind with position 0 is a prefix test, and "voluntary_ctxt_switches:" is not a
            // prefix of the nonvoluntary line, so each line counts once; a thread with lines of 12
            // and 3 adds 15.
            for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"})
                if (line.rfind(key, 0) == 0)
                    total += std::stol(line.substr(std::string(key).size()));
        }
    }
    return total;
}

struct Finished {
    int status = -1;
    std::string errorText;
};

// Runs the receiver application with these arguments to its end; what it wrote on standard error.
Finished runReceiver(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {UI_URL_RECEIVER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The test's own pid in the name keeps test processes that run side by side out of each
    // other's file; O_TRUNC drops what an earlier run left there.
    const auto errorPath = dataRoot() / ("receiver-stderr-" + std::to_string(::getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    Finished finished;
    // The error text is read only when both the spawn and the wait succeed; otherwise status stays
    // -1 and errorText stays empty, which the callers' WIFEXITED checks reject.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
        ::waitpid(pid, &finished.status, 0) == pid) {
        std::ifstream file(errorPath);
        finished.errorText.assign(std::istreambuf_iterator<char>(file), {});
    }
    posix_spawn_file_actions_destroy(&actions);
    return finished;
}

} // namespace

TEST(ApplicationProcess, anArgumentItDoesNotKnowGivesTheUsageLineAndStatus2) {
    const std::string usage = "usage: ui_url_receiver [--device NAME] [uitest://...]\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string errorText;
    };
    const Case cases[] = {
        {{"--verbose"}, "ui_url_receiver: unknown argument \"--verbose\"\n" + usage},
        {{"uitest://x", "-v"}, "ui_url_receiver: unknown argument \"-v\"\n" + usage},
        {{"other://x"}, "ui_url_receiver: unknown argument \"other://x\"\n" + usage},
        {{"--device"}, "ui_url_receiver: --device needs a NAME\n" + usage},
        {{"--device=toaster"}, "ui_url_receiver: unknown device profile \"toaster\"\n" + usage},
    };
    for (const auto& c : cases) {
        // The first argument names the case; in the case with "-v", the refused argument is the
        // second one.
        SCOPED_TRACE(c.arguments.front());
        const auto finished = runReceiver(c.arguments);
        ASSERT_TRUE(WIFEXITED(finished.status));
        EXPECT_EQ(WEXITSTATUS(finished.status), 2);
        // The whole of standard error is compared, so any extra line, or a missing usage line,
        // fails the case.
        EXPECT_EQ(finished.errorText, c.errorText);
    }
}

// The application's main as a process: it sleeps while nothing happens, takes over a second start
// and takes its signals.
TEST(ApplicationProcess, sleepsWhileIdleTakesOverASecondStartAndEndsOnSigterm) {
    UiDriver ui;
    std::vector<std::string> received;
    auto reports = URLListener::listen("uireport", [&](const std::string& url) { received.push_back(url); });
    ASSERT_TRUE(reports);
    // Waits up to 20 seconds of real time while pumping the loop; received only grows, so a URL
    // that arrived earlier still counts.
    auto receives = [&](const std::string& url) {
        return ui.runUntil([&] { return std::find(received.begin(), received.end(), url) != received.end(); },
                           20s);
    };

    std::string executable = UI_URL_RECEIVER;
    std::string url = "uitest://idle";
    char* argv[] = {executable.data(), url.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    // The report that the launch URL arrived is the sign the child is up before the idle watch
    // starts.
    ASSERT_TRUE(receives("uireport://got/idle"));

    // Watched for a second of real time: this observes idleness, it waits out no timer.
    ui.runUntil([] { return false; }, 200ms);
    // The 200 ms pumped just before let the work around that report settle; after that, a second
    // without a single switch means no thread of the child woke.
    const long before = contextSwitches(pid);
    ui.runUntil([] { return false; }, 1s);
    EXPECT_EQ(contextSwitches(pid) - before, 0) << "an idle application woke up";

    // A second start without a URL brings the running one to the front and says so; one with a URL
    // hands it over without a word.
    const auto second = runReceiver({});
    EXPECT_TRUE(WIFEXITED(second.status) && WEXITSTATUS(second.status) == 0);
    EXPECT_EQ(second.errorText, "ui_url_receiver: already running; the running one comes to the front\n");
    // "--device pad" is accepted alongside a URL, and this start stays silent on standard error.
    const auto third = runReceiver({"--device", "pad", "uitest://third"});
    EXPECT_TRUE(WIFEXITED(third.status) && WEXITSTATUS(third.status) == 0);
    EXPECT_EQ(third.errorText, "");
    // The URL reaches the first process, so the third start handed it over rather than running on
    // its own.
    EXPECT_TRUE(receives("uireport://got/third"));

    ::kill(pid, SIGTERM);
    // The child reports its end before it exits, and status 0 shows that SIGTERM ends it normally.
    EXPECT_TRUE(receives("uireport://ended"));
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
