// The executables' "--snapshot DIR": each writes a picture of its window once it settles, named
// after the screen on top. Each runs against a fleet service of the test's own, named by the
// environment.
#include "platform/display/Bitmap.h"
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/widget/FleetServiceProcess.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The pictures in the directory, in their order.
std::vector<std::filesystem::path> pictures(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.path().extension() == ".png")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Starts a program with its output thrown away and its errors written to `errorPath`; -1 when it
// cannot be started.
pid_t spawnWritingErrorsTo(char* argv[], const std::filesystem::path& errorPath, char* const envp[]) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

TEST(SnapshotOption, eachExecutableWritesItsSettledWindowNamedAfterTheScreen) {
    FleetServiceProcess service;
    ASSERT_TRUE(service.isRunning());
    struct Case {
        const char* executable;
        const char* screen;
        int width;
        // The widget asks for a live record as soon as it comes on screen; the terms ask nothing.
        bool asksForLive;
    };
    const Case cases[] = {{VELMORO_EXECUTABLE, "TermsViewController", 640, false},
                          {GLANCER_EXECUTABLE, "TodayViewController", 0, true}};
    for (const auto& c : cases) {
        service.clearRequests();
        SCOPED_TRACE(c.executable);
        const auto root =
            platform::dataRoot() / ("snapshot-" + std::filesystem::path(c.executable).filename().string());
        const auto shots = root / "shots";
        std::filesystem::create_directories(root / "data");
        ::chmod(root.c_str(), 0700);
        ::chmod((root / "data").c_str(), 0700);
        ProgramEnvironment environment(
            {{"VELMORO_DATA_ROOT", (root / "data").string()}, {"VELMORO_BASE_URL", service.baseURL()}});
        std::string program = c.executable;
        std::string option = "--snapshot";
        std::string directory = shots.string();
        char* argv[] = {program.data(), option.data(), directory.data(), nullptr};
        const auto errorPath = root / "stderr";
        const pid_t pid = spawnWritingErrorsTo(argv, errorPath, environment.envp());
        ASSERT_NE(pid, -1);

        auto named = [&] {
            for (const auto& path : pictures(shots))
                if (path.filename().string().find(std::string("-") + c.screen + ".png") != std::string::npos)
                    return path;
            return std::filesystem::path();
        };
        EXPECT_TRUE(
            platform::RunLoop::main().runUntil([&] { return !named().empty(); }, std::chrono::seconds(30)));
        if (c.asksForLive) {
            EXPECT_TRUE(platform::RunLoop::main().runUntil(
                [&] { return !service.requestsTo("/live").empty(); }, std::chrono::seconds(30)))
                << "the service of the environment was not asked";
        }
        ::kill(pid, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const auto picture = named();
        ASSERT_FALSE(picture.empty());
        EXPECT_EQ(picture.filename().string()[3], '-') << "numbered";
        cairo_surface_t* image = cairo_image_surface_create_from_png(picture.c_str());
        EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
        if (c.width > 0)
            EXPECT_EQ(cairo_image_surface_get_width(image), c.width) << "the phone's 320 points at scale 2";
        else
            EXPECT_GT(cairo_image_surface_get_width(image), 0);
        cairo_surface_destroy(image);
    }
}

// A wrong argument shows a usage line that names every option the program takes, its own
// (--headless, --snapshot, the map tiles) as well as the platform's.
TEST(ExecutableUsage, theUsageLineListsTheOptionsEachProgramTakes) {
    struct Case {
        const char* executable;
        const char* usage;
    };
    const Case cases[] = {
        {VELMORO_EXECUTABLE, "usage: velmoro [--device NAME] [--headless] [--snapshot DIR] [--map-tiles URL] "
                             "[--satellite-tiles URL] [velmorocom://...]\n"},
        {GLANCER_EXECUTABLE, "usage: glancer [--device NAME] [--update-interval SECONDS] [--headless] "
                             "[--snapshot DIR]\n"},
    };
    FleetServiceProcess service;
    ASSERT_TRUE(service.isRunning());
    ProgramEnvironment environment({{"VELMORO_BASE_URL", service.baseURL()}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto errorPath = platform::dataRoot() / "usage-stderr";
        std::string program = c.executable;
        std::string headless = "--headless";
        std::string wrong = "--verbose";
        char* argv[] = {program.data(), headless.data(), wrong.data(), nullptr};
        const pid_t pid = spawnWritingErrorsTo(argv, errorPath, environment.envp());
        ASSERT_NE(pid, -1);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        std::ifstream file(errorPath);
        const std::string text((std::istreambuf_iterator<char>(file)), {});
        const std::string name = std::filesystem::path(c.executable).filename().string();
        EXPECT_EQ(text, name + ": unknown argument \"--verbose\"\n" + c.usage);
    }
}

// The service base URL from the environment: a value that is no http or https base URL is
// refused before anything starts, with a message naming the fault and status 2.
TEST(ExecutableServiceBaseURL, aValueThatIsNoBaseURLIsRefusedAtStartWithStatus2) {
    struct Case {
        const char* value;
        const char* fault;
    };
    const Case cases[] = {
        {"", "it is empty"},
        {"ftp://127.0.0.1:8470", "the scheme must be http or https"},
        {"127.0.0.1:8470", "the scheme must be http or https"},
        {"http://", "it names no host"},
        {"http://:8470", "it names no host"},
        {"http://127.0.0.1:8470/", "it must not end in \"/\", since every request path begins with one"},
        {"http://127.0.0.1:0", "the port must be a number from 1 to 65535"},
        {"http://127.0.0.1:", "the port is empty"},
        {"http://demo:demo@127.0.0.1", "it must carry no user name or password"},
        {"http://127.0.0.1/live?vehid=1", "it must have no query or fragment"},
        {"http://127.0.0.1 :8470", "it holds a space, a control character or a character outside ASCII"},
    };
    const auto root = platform::dataRoot() / "base-url";
    std::filesystem::create_directories(root / "data");
    ::chmod(root.c_str(), 0700);
    ::chmod((root / "data").c_str(), 0700);
    const auto errorPath = root / "stderr";
    for (const char* executable : {VELMORO_EXECUTABLE, GLANCER_EXECUTABLE}) {
        const std::string name = std::filesystem::path(executable).filename().string();
        for (const auto& c : cases) {
            SCOPED_TRACE(name + " with \"" + c.value + "\"");
            ProgramEnvironment environment(
                {{"VELMORO_DATA_ROOT", (root / "data").string()}, {"VELMORO_BASE_URL", c.value}});
            std::string program = executable;
            std::string headless = "--headless";
            char* argv[] = {program.data(), headless.data(), nullptr};
            const pid_t pid = spawnWritingErrorsTo(argv, errorPath, environment.envp());
            ASSERT_NE(pid, -1);
            // A value that were taken would leave the program running: it is ended after the limit.
            const bool ended = platform::RunLoop::main().runUntil(
                [&] {
                    int status = 0;
                    const pid_t done = ::waitpid(pid, &status, WNOHANG);
                    if (done == pid) {
                        EXPECT_TRUE(WIFEXITED(status));
                        EXPECT_EQ(WEXITSTATUS(status), 2);
                    }
                    return done == pid;
                },
                std::chrono::seconds(10));
            if (!ended) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                FAIL() << "the program ran";
            }
            std::ifstream file(errorPath);
            const std::string text((std::istreambuf_iterator<char>(file)), {});
            EXPECT_EQ(text, name + ": VELMORO_BASE_URL \"" + c.value +
                                "\" is not a service base URL: " + c.fault + "\n");
        }
    }
}

} // namespace
