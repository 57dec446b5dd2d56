// A process that exits while answers are still being mapped on the background pool: what the
// mappings read must last until they have stopped.
#include "platform/foundation/DataRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Ended {
    int status = -1;
    std::string errorText;
};

Ended runToItsEnd(const std::string& program, int round) {
    const auto errorPath =
        platform::dataRoot() / ("exit-mapper-" + std::to_string(::getpid()) + "-" + std::to_string(round));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    Ended ended;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0 &&
        ::waitpid(pid, &ended.status, 0) == pid) {
        std::ifstream file(errorPath);
        ended.errorText.assign(std::istreambuf_iterator<char>(file), {});
    }
    posix_spawn_file_actions_destroy(&actions);
    return ended;
}

} // namespace

// Under a sanitizer a read of freed memory ends the program with a report and another status;
// in a plain build it may crash or go unseen, so the rounds give the exit several chances.
TEST(ExitWhileMapping, theProcessEndsCleanlyWhileMappingsRunOnThePool) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto ended = runToItsEnd(EXIT_MAPPER, round);
        ASSERT_TRUE(WIFEXITED(ended.status)) << "ended by signal " << WTERMSIG(ended.status) << "\n"
                                             << ended.errorText;
        EXPECT_EQ(WEXITSTATUS(ended.status), 0) << ended.errorText;
        EXPECT_EQ(ended.errorText, "");
    }
}
