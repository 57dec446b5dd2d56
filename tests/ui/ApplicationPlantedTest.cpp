#include "platform/ui/URLHandover.h"
#include "tests/support/ProgramEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

// The application started over a run folder with something planted in it: it moves what is in
// the wrong shape aside and runs, or, where it cannot make its socket, says what and where and
// ends with status 1 without taking it for another running copy.

namespace {

enum class Planted { Folder, LinkToNothing, File };

struct Started {
    bool launched = false; // it said so once it listened and launched
    int status = -1;
    std::string errorText;
};

// Runs the receiver application in the data root; once it has launched, hands it "uitest://quit".
Started runReceiverIn(const fs::path& root, const fs::path& errorPath) {
    std::string executable = UI_URL_RECEIVER;
    char* argv[] = {executable.data(), nullptr};
    ProgramEnvironment environment(
        {{"VELMORO_DATA_ROOT", root.string()}, {"UI_RECEIVER_SAYS_LAUNCHED", "1"}});

    int out[2];
    Started started;
    if (::pipe2(out, O_CLOEXEC) != 0)
        return started;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environment.envp()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!spawned) {
        ::close(out[0]);
        return started;
    }
    // Its output ends with the process, so this read cannot hang on one that failed to start.
    std::string said;
    char buffer[64];
    ssize_t n;
    while (said.find("launched\n") == std::string::npos && (n = ::read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, size_t(n));
    ::close(out[0]);
    started.launched = said.find("launched\n") != std::string::npos;
    if (started.launched) {
        const std::string saved = std::getenv("VELMORO_DATA_ROOT");
        ::setenv("VELMORO_DATA_ROOT", root.c_str(), 1);
        EXPECT_TRUE(URLHandover::sendToRunningApplication("uitest://quit"));
        ::setenv("VELMORO_DATA_ROOT", saved.c_str(), 1);
    }
    ::waitpid(pid, &started.status, 0);
    std::ifstream file(errorPath);
    started.errorText.assign(std::istreambuf_iterator<char>(file), {});
    return started;
}

} // namespace

TEST(ApplicationPlanted, startsOverEntriesInTheWrongShapeOrEndsAtOnceSayingWhereNot) {
    const fs::path base = fs::path(std::getenv("VELMORO_DATA_ROOT")) / "application-planted";
    struct Case {
        const char* name;
        std::string entry; // relative to the data root; empty for the data root itself
        Planted planted;
        bool runs;
        std::string errorText; // a part of what it says on standard error
    };
    const Case cases[] = {
        {"socket is a folder", "run/uitest.sock", Planted::Folder, true,
         "/run/uitest.sock was a folder where a socket belongs; moved aside to "},
        {"lock is a link", "run/uitest.lock", Planted::LinkToNothing, true,
         "/run/uitest.lock was a link where a lock file belongs; moved aside to "},
        {"lock is a folder", "run/uitest.lock", Planted::Folder, true,
         "/run/uitest.lock was a folder where a lock file belongs; moved aside to "},
        {"run folder is a link", "run", Planted::LinkToNothing, true,
         "/run was a link where a folder belongs; moved aside to "},
        {"run folder is a file", "run", Planted::File, true,
         "/run was a file where a folder belongs; moved aside to "},
        {"data root is a file", "", Planted::File, false,
         "ui_url_receiver: Cannot listen for URLs of \"uitest\": "},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = base / std::to_string(index++);
        fs::remove_all(here);
        const fs::path root = here / "root";
        const fs::path entry = c.entry.empty() ? root : root / c.entry;
        fs::create_directories(entry.parent_path());
        if (c.planted == Planted::Folder)
            fs::create_directories(entry / "inside");
        else if (c.planted == Planted::LinkToNothing)
            fs::create_symlink(here / "created-through-a-link", entry);
        else
            std::ofstream(entry) << "planted";

        const auto started = runReceiverIn(root, here / "stderr");
        EXPECT_EQ(started.launched, c.runs);
        ASSERT_TRUE(WIFEXITED(started.status));
        EXPECT_EQ(WEXITSTATUS(started.status), c.runs ? 0 : 1);
        EXPECT_NE(started.errorText.find(c.errorText), std::string::npos) << started.errorText;
        // Said at once: a start that took the failure for a running copy would wait for its answer.
        EXPECT_EQ(started.errorText.find("does not answer"), std::string::npos) << started.errorText;
        if (!c.runs)
            EXPECT_NE(started.errorText.find(root.string()), std::string::npos) << "where it failed";
        EXPECT_FALSE(fs::exists(fs::symlink_status(here / "created-through-a-link")));
    }
    fs::remove_all(base);
}
