// The executables' "--snapshot DIR": each writes a picture of its window once it settles, named
// after the screen on top.
#include "platform/display/Bitmap.h"
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/RunLoop.h"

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

TEST(SnapshotOption, eachExecutableWritesItsSettledWindowNamedAfterTheScreen) {
    struct Case {
        const char* executable;
        const char* screen;
        int width;
    };
    const Case cases[] = {{VELMORO_EXECUTABLE, "TermsViewController", 640},
                          {GLANCER_EXECUTABLE, "TodayViewController", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto root =
            platform::dataRoot() / ("snapshot-" + std::filesystem::path(c.executable).filename().string());
        const auto shots = root / "shots";
        std::filesystem::create_directories(root / "data");
        ::chmod(root.c_str(), 0700);
        ::chmod((root / "data").c_str(), 0700);
        std::vector<std::string> environment = {"VELMORO_DATA_ROOT=" + (root / "data").string()};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("VELMORO_DATA_ROOT=", 0) != 0)
                environment.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = c.executable;
        std::string option = "--snapshot";
        std::string directory = shots.string();
        char* argv[] = {program.data(), option.data(), directory.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const auto errorPath = root / "stderr";
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);

        auto named = [&] {
            for (const auto& path : pictures(shots))
                if (path.filename().string().find(std::string("-") + c.screen + ".png") != std::string::npos)
                    return path;
            return std::filesystem::path();
        };
        EXPECT_TRUE(
            platform::RunLoop::main().runUntil([&] { return !named().empty(); }, std::chrono::seconds(30)));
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        const auto errorPath = platform::dataRoot() / "usage-stderr";
        std::string program = c.executable;
        std::string headless = "--headless";
        std::string wrong = "--verbose";
        char* argv[] = {program.data(), headless.data(), wrong.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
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

} // namespace
