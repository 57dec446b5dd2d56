/*
 * Runs the service executable as a child process and checks its command-line behaviour. It covers
 * the base URL and account lines on standard output, a working token endpoint, a zero exit on
 * SIGTERM and exit status 2 for a bad port. launch() starts the process with its output on a pipe,
 * readLine() reads that output a line at a time, and exitStatus() reaps the child.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The executable started with the arguments; its standard output comes through a pipe.
struct Started {
    pid_t pid = -1;
    FILE* output = nullptr;
};

// The child's stdout goes to the pipe's write end and its stderr to /dev/null. The parent closes
// its own write end so that reads hit EOF once the child exits. If pipe() fails, the result has
// pid -1 and no output. argv points into the by-value arguments, which stay alive past the spawn.
Started launch(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), FLEET_SERVICE_EXECUTABLE);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    Started started;
    if (posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        started.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    started.output = fdopen(pipeEnds[0], "r");
    return started;
}

// Returns the text before the next newline, or an empty string at the end of the output.
std::string readLine(FILE* file) {
    std::string line;
    for (int c = std::fgetc(file); c != EOF && c != '\n'; c = std::fgetc(file))
        line += static_cast<char>(c);
    return line;
}

// Returns the child's exit code, or -1 if it did not exit normally, for instance when killed by a
// signal.
int exitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(FleetServiceExecutable, printsItsBaseUrlFirstAndServesUntilTerminated) {
    // Port 0 lets the system pick a free port, which the test reads back from the first output
    // line.
    auto started = launch({"--port", "0", "--now", "2026-12-14T10:00:00", "--quiet"});
    ASSERT_GT(started.pid, 0);
    ASSERT_NE(started.output, nullptr);
    const std::string baseURL = readLine(started.output);
    const std::string account = readLine(started.output);
    const std::string prefix = "http://127.0.0.1:";
    ASSERT_EQ(baseURL.rfind(prefix, 0), 0u) << baseURL;
    const std::string port = baseURL.substr(prefix.size());
    ASSERT_TRUE(!port.empty() && std::all_of(port.begin(), port.end(), [](char c) {
        return c >= '0' && c <= '9';
    })) << baseURL;
    // The second line names the account to log in with.
    EXPECT_EQ(account, "account: user \"demo\", password \"demo\"");

    httplib::Client client("127.0.0.1", std::stoi(port));
    auto result = client.Post("/token?grant_type=password", "password=demo&uid=U&username=demo",
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);

    kill(started.pid, SIGTERM);
    EXPECT_EQ(exitStatus(started.pid), 0);
    std::fclose(started.output);
}

TEST(FleetServiceExecutable, aChosenPasswordIsNotPrinted) {
    auto started = launch({"--port", "0", "--password", "Sesame-Open-42", "--quiet"});
    ASSERT_GT(started.pid, 0);
    readLine(started.output);
    const std::string account = readLine(started.output);
    EXPECT_EQ(account.find("Sesame"), std::string::npos);
    EXPECT_NE(account.find("\"demo\""), std::string::npos);
    kill(started.pid, SIGTERM);
    EXPECT_EQ(exitStatus(started.pid), 0);
    std::fclose(started.output);
}

TEST(FleetServiceExecutable, aBadCommandLineEndsWithStatus2) {
    // 70000 is above the largest TCP port, 65535. The executable must print nothing to stdout and
    // exit with 2.
    auto started = launch({"--port", "70000"});
    ASSERT_GT(started.pid, 0);
    EXPECT_EQ(readLine(started.output), "");
    EXPECT_EQ(exitStatus(started.pid), 2);
    std::fclose(started.output);
}
