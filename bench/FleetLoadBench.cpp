// Load on the fleet service, run by hand: a fleet-service process on a loopback port of its own, many
// clients polling "/live" twice a second on kept-alive connections, and alongside them hostile ones:
// connections that sit idle after one answer, connections that send their head one byte every 2 s,
// connections that send a whole head announcing a 1,000-byte body and then the body one byte every
// 2 s, and, after the polling, clients that send a huge head. Meanwhile a prober asks on a fresh
// connection twice a second and counts the requests not answered within 3 s. Reports the polling
// clients' latencies, the clients that never got an answer, and the service's resident memory
// before and after (with its request journal emptied).
//
//   bench_fleet_load [--pollers N] [--seconds N] [--idle N] [--slow N] [--slow-bodies N] [--steady N]
//                    [--floods N] [--flood-mb N] [--service PATH]
//
// --steady adds connections that ask every 0.9 s. --service runs another build of the executable.
// Bounded: the polling runs the given seconds (at most 120); a request still unanswered a second
// after they are over counts as unanswered; every flood stops at its size.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    int pollers = 200;
    int seconds = 20;
    int idle = 16;
    int slow = 16;
    int slowBodies = 0;
    int floods = 8;
    int floodMegabytes = 100;
    int steady = 0;
    std::string service = FLEET_SERVICE_EXECUTABLE;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        if (name == "--service") {
            options.service = argv[++i];
            continue;
        }
        const int value = std::atoi(argv[++i]);
        if (value < 0)
            return std::nullopt;
        if (name == "--pollers")
            options.pollers = std::min(value, 2000);
        else if (name == "--seconds")
            options.seconds = std::clamp(value, 1, 120);
        else if (name == "--idle")
            options.idle = std::min(value, 500);
        else if (name == "--slow")
            options.slow = std::min(value, 500);
        else if (name == "--slow-bodies")
            options.slowBodies = std::min(value, 500);
        else if (name == "--steady")
            options.steady = std::min(value, 500);
        else if (name == "--floods")
            options.floods = std::min(value, 32);
        else if (name == "--flood-mb")
            options.floodMegabytes = std::min(value, 200);
        else
            return std::nullopt;
    }
    return options;
}

// The fleet-service executable on a port of its own.
struct Service {
    pid_t pid = -1;
    int port = 0;

    bool start(const std::string& executable) {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        std::vector<std::string> arguments = {executable, "--port", "0",
                                              "--quiet",  "--now",  "2026-12-14T10:00:00"};
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        if (!spawned)
            return false;
        std::string line;
        char c = 0;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(ends[0]);
        const size_t colon = line.rfind(':');
        port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        return port > 0;
    }

    long residentKilobytes() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::atol(line.c_str() + 6);
        return -1;
    }

    void stop() {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
};

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Reads one answer with a Content-Length; its status, or nothing when the connection ends or the
// deadline passes first. `closing` tells whether the service said it closes the connection.
std::optional<int> readAnswer(int fd, Clock::time_point deadline, bool& closing) {
    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                std::string head = data.substr(0, headEnd);
                std::transform(head.begin(), head.end(), head.begin(), ::tolower);
                const size_t length = head.find("content-length:");
                wanted =
                    headEnd + 4 + (length == std::string::npos ? 0 : std::atol(head.c_str() + length + 15));
                closing = head.find("connection: close") != std::string::npos;
            }
        }
        if (headEnd != std::string::npos && data.size() >= wanted)
            return std::atoi(data.c_str() + 9);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::nullopt;
        data.append(buffer, static_cast<size_t>(n));
    }
}

struct PollerResult {
    std::vector<double> latenciesMs;
    int unanswered = 0;
};

void poller(int port, const std::string& token, Clock::time_point end, int index, PollerResult& result) {
    const std::string request = "GET /live?vehid=" + std::to_string(1001 + index % 45) +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    // Spread the clients over the first half second.
    auto next = Clock::now() + std::chrono::milliseconds(index * 500 / 200 % 500);
    int fd = -1;
    while (next < end) {
        std::this_thread::sleep_until(next);
        next += 500ms;
        const auto started = Clock::now();
        bool closing = false;
        std::optional<int> status;
        for (int attempt = 0; attempt < 2 && !status; ++attempt) {
            if (fd < 0)
                fd = connectTo(port);
            if (fd >= 0 && sendAll(fd, request))
                status = readAnswer(fd, end + 1s, closing);
            if (!status && fd >= 0) {
                close(fd);
                fd = -1;
            }
            if (Clock::now() >= end)
                break;
        }
        if (status && *status == 200)
            result.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        else
            ++result.unanswered;
        if (closing && fd >= 0) {
            close(fd);
            fd = -1;
        }
        // A late answer makes up no missed turns.
        next = std::max(next, Clock::now());
    }
    if (fd >= 0)
        close(fd);
}

// Asks once, then keeps the connection open without a word; starts again when the service closes it.
void idler(int port, const std::string& token, Clock::time_point end) {
    const std::string request =
        "GET /live?vehid=1001 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    while (Clock::now() < end) {
        const int fd = connectTo(port);
        if (fd < 0)
            return;
        bool closing = false;
        if (sendAll(fd, request) && readAnswer(fd, end, closing)) {
            char byte;
            while (Clock::now() < end) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 200) > 0 && recv(fd, &byte, 1, 0) <= 0)
                    break;
            }
        }
        close(fd);
    }
}

// Asks every 0.9 s on one connection; starts again when the service closes it.
void steady(int port, const std::string& token, Clock::time_point end) {
    const std::string request =
        "GET /live?vehid=1001 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token + "\r\n\r\n";
    int fd = -1;
    while (Clock::now() < end) {
        if (fd < 0)
            fd = connectTo(port);
        bool closing = false;
        if (fd < 0 || !sendAll(fd, request) || !readAnswer(fd, end, closing) || closing) {
            if (fd >= 0)
                close(fd);
            fd = -1;
        }
        std::this_thread::sleep_for(900ms);
    }
    if (fd >= 0)
        close(fd);
}

// Sends a head one byte every 2 s; starts again when the service closes the connection.
void trickler(int port, Clock::time_point end) {
    const std::string head =
        "GET /live?vehid=1001 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 'a');
    while (Clock::now() < end) {
        const int fd = connectTo(port);
        if (fd < 0)
            return;
        for (size_t i = 0; i < head.size() && Clock::now() < end; ++i) {
            if (!sendAll(fd, std::string(1, head[i])))
                break;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) > 0)
                break; // an answer or the end of the connection
        }
        close(fd);
    }
}

// Sends a login's whole head announcing a body of 1,000 bytes, then the body one byte every 2 s;
// starts again when the service closes the connection.
void bodyTrickler(int port, Clock::time_point end) {
    const std::string fields = "username=demo&password=demo&uid=";
    const std::string body = fields + std::string(1000 - fields.size(), 'u');
    const std::string head = "POST /token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    while (Clock::now() < end) {
        const int fd = connectTo(port);
        if (fd < 0)
            return;
        if (sendAll(fd, head)) {
            for (size_t i = 0; i < body.size() && Clock::now() < end; ++i) {
                if (!sendAll(fd, std::string(1, body[i])))
                    break;
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 2000) > 0)
                    break; // an answer or the end of the connection
            }
        }
        close(fd);
    }
}

struct ProbeResult {
    int asked = 0;
    int unanswered = 0;
};

// Asks on a fresh connection twice a second; an answer later than 3 s counts as none.
void prober(int port, const std::string& token, Clock::time_point end, ProbeResult& result) {
    const std::string request = "GET /live?vehid=1001 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                                token + "\r\nConnection: close\r\n\r\n";
    auto next = Clock::now();
    while (next < end) {
        std::this_thread::sleep_until(next);
        next += 500ms;
        ++result.asked;
        const int fd = connectTo(port);
        bool closing = false;
        std::optional<int> status;
        if (fd >= 0 && sendAll(fd, request))
            status = readAnswer(fd, Clock::now() + 3s, closing);
        if (!status || *status != 200)
            ++result.unanswered;
        if (fd >= 0)
            close(fd);
        next = std::max(next, Clock::now());
    }
}

// Sends a head of `megabytes` in lines of about a kilobyte, as long as the service reads it.
void flood(int port, int megabytes) {
    const int fd = connectTo(port);
    if (fd < 0)
        return;
    std::string chunk;
    for (int line = 0; line < 64; ++line)
        chunk += "X-Filler: " + std::string(1012, 'f') + "\r\n";
    if (sendAll(fd, "GET /live?vehid=1001 HTTP/1.1\r\nHost: 127.0.0.1\r\n")) {
        const size_t chunks = static_cast<size_t>(megabytes) * (1 << 20) / chunk.size();
        size_t i = 0;
        while (i < chunks && sendAll(fd, chunk))
            ++i;
        if (i == chunks && sendAll(fd, "\r\n")) {
            bool closing = false;
            readAnswer(fd, Clock::now() + 30s, closing);
        }
    }
    close(fd);
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: bench_fleet_load [--pollers N] [--seconds N] [--idle N] [--slow N] "
                             "[--slow-bodies N] [--steady N] [--floods N] [--flood-mb N] [--service PATH]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    Service service;
    if (!service.start(options->service)) {
        std::fprintf(stderr, "bench_fleet_load: the fleet service did not start\n");
        return 1;
    }
    httplib::Client client("127.0.0.1", service.port);
    auto login = client.Post("/token?grant_type=password", "password=demo&uid=BENCH&username=demo",
                             "application/x-www-form-urlencoded");
    if (!login || login->status != 200) {
        std::fprintf(stderr, "bench_fleet_load: no login\n");
        service.stop();
        return 1;
    }
    const std::string token = nlohmann::json::parse(login->body)["token"]["access_token"].get<std::string>();
    client.stop();
    std::this_thread::sleep_for(500ms);
    const long startKilobytes = service.residentKilobytes();

    const auto end = Clock::now() + std::chrono::seconds(options->seconds);
    // The hostile clients stay until the last answer is given up, so that their leaving frees
    // nothing for the pollers.
    const auto hostileEnd = end + 2s;
    std::vector<std::thread> threads;
    for (int i = 0; i < options->idle; ++i)
        threads.emplace_back(idler, service.port, token, hostileEnd);
    for (int i = 0; i < options->slow; ++i)
        threads.emplace_back(trickler, service.port, hostileEnd);
    for (int i = 0; i < options->slowBodies; ++i)
        threads.emplace_back(bodyTrickler, service.port, hostileEnd);
    for (int i = 0; i < options->steady; ++i)
        threads.emplace_back(steady, service.port, token, hostileEnd);
    // The hostile clients get a head start of a second.
    std::this_thread::sleep_for(1s);
    std::vector<PollerResult> results(static_cast<size_t>(options->pollers));
    for (int i = 0; i < options->pollers; ++i)
        threads.emplace_back(poller, service.port, token, end, i, std::ref(results[static_cast<size_t>(i)]));
    ProbeResult probes;
    threads.emplace_back(prober, service.port, token, end, std::ref(probes));
    for (auto& thread : threads)
        thread.join();
    threads.clear();

    std::vector<double> all;
    int silentClients = 0;
    int unanswered = 0;
    for (const auto& result : results) {
        all.insert(all.end(), result.latenciesMs.begin(), result.latenciesMs.end());
        silentClients += result.latenciesMs.empty() ? 1 : 0;
        unanswered += result.unanswered;
    }
    // The service keeps a journal of its last 10,000 requests for tests; emptied, so that what
    // stays is what the connections left.
    const auto clearJournal = [&] {
        httplib::Client admin("127.0.0.1", service.port);
        admin.Delete("/_admin/requests");
    };
    clearJournal();
    std::this_thread::sleep_for(1s);
    const long afterPollingKilobytes = service.residentKilobytes();

    const auto floodStarted = Clock::now();
    for (int i = 0; i < options->floods; ++i)
        threads.emplace_back(flood, service.port, options->floodMegabytes);
    long peakKilobytes = 0;
    std::atomic<bool> floodsDone{false};
    std::thread watcher([&] {
        while (!floodsDone) {
            peakKilobytes = std::max(peakKilobytes, service.residentKilobytes());
            std::this_thread::sleep_for(50ms);
        }
    });
    for (auto& thread : threads)
        thread.join();
    floodsDone = true;
    watcher.join();
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStarted).count();
    clearJournal();
    std::this_thread::sleep_for(1s);
    const long endKilobytes = service.residentKilobytes();
    service.stop();

    std::printf("polling clients %d for %d s, idle keep-alive %d, slow heads %d, slow bodies %d, steady %d\n",
                options->pollers, options->seconds, options->idle, options->slow, options->slowBodies,
                options->steady);
    std::printf("answers %zu (%.0f/s), unanswered requests %d, clients never answered %d\n", all.size(),
                static_cast<double>(all.size()) / options->seconds, unanswered, silentClients);
    std::printf("fresh connections: %d of %d requests not answered within 3 s\n", probes.unanswered,
                probes.asked);
    std::printf("latency ms: p50 %.1f, p99 %.1f, max %.1f\n", percentile(all, 0.5), percentile(all, 0.99),
                all.empty() ? 0.0 : *std::max_element(all.begin(), all.end()));
    std::printf("floods %d of %d MB: %.1f s, service RSS peak %.1f MB\n", options->floods,
                options->floodMegabytes, floodSeconds, peakKilobytes / 1024.0);
    std::printf("service RSS MB: start %.1f, after polling %.1f, after floods %.1f\n",
                startKilobytes / 1024.0, afterPollingKilobytes / 1024.0, endKilobytes / 1024.0);
    return 0;
}
