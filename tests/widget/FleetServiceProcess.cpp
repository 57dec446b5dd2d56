#include "tests/widget/FleetServiceProcess.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so the service inherits the test's environment.
extern char** environ;

namespace {

// A new client for each call, with a 10-second read timeout.
httplib::Client client(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10, 0);
    return c;
}

} // namespace

FleetServiceProcess::FleetServiceProcess() {
    // Held as strings so data() gives the writable char* entries argv needs.
    std::vector<std::string> arguments = {
        FLEET_SERVICE_EXECUTABLE, "--port", "0", "--now", kNow, "--vehicles", "5", "--quiet"};
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output goes to the pipe's write end, the read end is closed, and
    // standard error goes to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // On failure m_pid becomes -1, so the destructor does not signal or wait.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    // The first line the service writes is its base URL.
    FILE* output = ::fdopen(ends[0], "r");
    if (!output)
        return;
    // The parent has closed its own write end, so if the service exits without printing, the read
    // below ends at EOF instead of blocking.
    std::string line;
    // Reads up to the first newline; this blocks until the service prints its URL line.
    for (int c = std::fgetc(output); c != EOF && c != '\n'; c = std::fgetc(output))
        line += static_cast<char>(c);
    std::fclose(output);
    const std::string prefix = "http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0 || line.size() == prefix.size() || line.size() > prefix.size() + 5)
        return;
    int port = 0;
    for (size_t i = prefix.size(); i < line.size(); ++i) {
        if (line[i] < '0' || line[i] > '9')
            return;
        // Decimal accumulation: for "8080" the value goes 8, 80, 808, 8080.
        port = port * 10 + (line[i] - '0');
    }
    // Set only after the whole line has parsed; otherwise both keep their initial values.
    m_baseURL = line;
    m_port = port;
}

// Without a started child there is nothing to stop. waitpid reaps the child so it does not stay
// behind as a zombie.
FleetServiceProcess::~FleetServiceProcess() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

// Posts a form-encoded password login. The access token is read from the "token" object of the
// reply; a failed request, a status other than 200, unparsable JSON or a missing field all give an
// empty string.
std::string FleetServiceProcess::login() {
    auto c = client(m_port);
    auto result = c.Post("/token?grant_type=password",
                         "password=demo&uid=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0&username=demo",
                         "application/x-www-form-urlencoded; charset=utf-8");
    if (!result || result->status != 200)
        return {};
    // With exceptions off, bad JSON parses to a discarded value, which fails is_object below.
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    if (!body.is_object() || !body.contains("token"))
        return {};
    return body["token"].value("access_token", std::string());
}

// Sends the token as a Bearer header and returns the reply's "live" member, or null JSON on any
// failure.
nlohmann::json FleetServiceProcess::live(const std::string& token, int64_t vehicleId) {
    auto c = client(m_port);
    auto result = c.Get("/live?vehid=" + std::to_string(vehicleId),
                        httplib::Headers{{"Authorization", "Bearer " + token}});
    if (!result || result->status != 200)
        return {};
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    return body.is_object() && body.contains("live") ? body["live"] : nlohmann::json();
}

// The fault JSON is sent as the body as it stands; true only on status 200.
bool FleetServiceProcess::addFault(const nlohmann::json& fault) {
    auto c = client(m_port);
    auto result = c.Post("/_admin/faults", fault.dump(), "application/json");
    return result && result->status == 200;
}

// Returns the reply's "waiting" count, or -1 if the request fails or the field is missing.
int FleetServiceProcess::waitingAnswers() {
    auto c = client(m_port);
    auto result = c.Get("/_admin/faults");
    if (!result || result->status != 200)
        return -1;
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    return body.is_object() ? body.value("waiting", -1) : -1;
}

// The result is ignored.
void FleetServiceProcess::clearFaults() {
    auto c = client(m_port);
    c.Delete("/_admin/faults");
}

// Each entry keeps method, path, status and the string-valued query parameters; query values of
// any other type are dropped. Missing fields become empty strings or 0.
std::vector<FleetServiceProcess::Entry> FleetServiceProcess::requests() {
    auto c = client(m_port);
    std::vector<Entry> entries;
    auto result = c.Get("/_admin/requests");
    if (!result || result->status != 200)
        return entries;
    const auto body = nlohmann::json::parse(result->body, nullptr, false);
    if (!body.is_object() || !body.contains("requests"))
        return entries;
    for (const auto& item : body["requests"]) {
        Entry entry{item.value("method", std::string()),
                    item.value("path", std::string()),
                    {},
                    item.value("status", 0)};
        if (item.contains("query") && item["query"].is_object())
            for (const auto& [key, value] : item["query"].items())
                if (value.is_string())
                    entry.query[key] = value.get<std::string>();
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Fetches the log once and keeps the entries whose path matches exactly, in log order.
std::vector<FleetServiceProcess::Entry> FleetServiceProcess::requestsTo(const std::string& path) {
    std::vector<Entry> found;
    for (auto& entry : requests())
        if (entry.path == path)
            found.push_back(entry);
    return found;
}

// The result is ignored, as in clearFaults.
void FleetServiceProcess::clearRequests() {
    auto c = client(m_port);
    c.Delete("/_admin/requests");
}
