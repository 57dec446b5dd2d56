// How long a request through APIHTTPClient takes to fail against a server that drips its answer one
// byte every 2 seconds, so that the idle time-out, which every byte resets, never ends it: the
// whole-exchange limit does. Run with the limit set small (5 s, or the seconds given with
// --limit=S); the default limit is printed beside it.
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/URLError.h"
#include "service/APIHTTPClient.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Read by main from --limit=S before any benchmark runs, so a value such as "--limit=2.5" becomes
// 2.5 here; std::atof turns text that is not a number into 0.
double g_limitSeconds = 5.0;
constexpr auto kDripInterval = std::chrono::seconds(2);

// A loopback server that reads a request's head, announces a body of 1,000 bytes and sends it one
// byte every two seconds.
class DrippingServer {
public:
    DrippingServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        // The address was zero-initialized, so sin_port is 0 and the kernel picks a free port;
        // getsockname reads the chosen one back in network byte order.
        m_port = ntohs(address.sin_port);
        // The thread starts only after m_fd and m_port are set, because serve uses the listening
        // socket at once.
        m_thread = std::thread([this] { serve(); });
    }
    // Order matters: the flag is set under the mutex so the wait predicate in serve sees it, the
    // notify cuts the current 2-second wait short, the shutdown is meant to make a blocked accept
    // fail so serve returns, and the join comes before close so the descriptor is not closed under
    // the running thread.
    ~DrippingServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/live"; }
    // m_sent is atomic because the benchmark thread reads it while the server thread counts.
    size_t bytesSent() const { return m_sent; }

private:
    void serve() {
        for (;;) {
            const int client = ::accept(m_fd, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            // Only the head, up to its blank line, is read; if the client closes early the loop
            // stops and the answer is still attempted.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n";
            // The head promises 1,000 bytes, which at one byte per 2 s would take about 2,000 s,
            // so the client's whole-exchange limit always ends the exchange first.
            bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            std::unique_lock lock(m_mutex);
            // The loop ends when a send fails, which is when the client has given up and closed,
            // or when the destructor sets m_stopping; wait_for releases the mutex while it sleeps.
            while (open && !m_stopping) {
                open = ::send(client, " ", 1, MSG_NOSIGNAL) == 1;
                if (open)
                    ++m_sent;
                m_wake.wait_for(lock, kDripInterval, [this] { return m_stopping; });
            }
            lock.unlock();
            ::close(client);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<size_t> m_sent{0};
    std::thread m_thread;
};

void drippingServer(benchmark::State& state) {
    platform::Log::setEcho(false);
    platform::RunLoop::main().bindToCurrentThread();
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(
        platform::NetworkReachabilityManager::Status::ReachableViaWiFi);
    // The whole-exchange limit is set before the first request and restored to the default after
    // the loop.
    platform::HTTPRequestOperation::setResourceTimeoutInterval(g_limitSeconds);
    DrippingServer server;
    for (auto _ : state) {
        bool done = false;
        ResponseKind kind = ResponseKindOK;
        platform::ErrorPtr failure;
        const auto start = std::chrono::steady_clock::now();
        APIHTTPClient::JSONFromURLWithString(
            server.url(), "GET", std::nullopt, std::nullopt, true,
            [&](const auto&, ResponseKind k, const auto&, const platform::ErrorPtr& error) {
                kind = k;
                failure = error;
                done = true;
            });
        // The wait is truncated to whole seconds plus a minute of slack: a 5 s limit gives 65 s,
        // and --limit=2.5 gives 62 s.
        const auto limit = std::chrono::seconds(static_cast<int>(g_limitSeconds) + 60);
        if (!platform::RunLoop::main().runUntil([&] { return done; }, limit)) {
            state.SkipWithError("the request did not end");
            break;
        }
        // With UseManualTime this span, from just before the call to the completion, is the only
        // time the benchmark records.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Only a time-out counts as the expected end; any other error, or success, skips the run.
        if (!failure || failure->code != platform::kURLErrorTimedOut) {
            state.SkipWithError("the request did not end with a time-out");
            break;
        }
    }
    state.counters["limit_s"] = g_limitSeconds;
    state.counters["bytes_dripped"] = static_cast<double>(server.bytesSent());
    platform::HTTPRequestOperation::setResourceTimeoutInterval(
        platform::HTTPRequestOperation::kDefaultResourceTimeoutInterval);
}

// One iteration is enough, since each request lasts about as long as the limit.
BENCHMARK(drippingServer)
    ->Name("DrippingServer/timeToFail")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

class FigureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred)
                m_seconds = run.GetAdjustedRealTime() / 1000.0;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // If no run succeeded, m_seconds stays 0 and the summary line is not printed.
        if (m_seconds > 0)
            std::printf("a server dripping one byte every 2 s fails after %.2f s with the whole-exchange limit "
                        "at %.1f s (default %.0f s); the idle time-out is %d s\n",
                        m_seconds, g_limitSeconds,
                        platform::HTTPRequestOperation::kDefaultResourceTimeoutInterval,
                        APIHTTPClient::kDefaultTimeoutInSeconds);
    }

private:
    double m_seconds = 0;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        // benchmark::Initialize leaves unknown flags in argv, so --limit=S is taken out here
        // before ReportUnrecognizedArguments would reject it.
        if (std::strncmp(argv[i], "--limit=", 8) == 0) {
            g_limitSeconds = std::atof(argv[i] + 8);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            // The later arguments were shifted left, so the same index is checked again: {prog,
            // --limit=2, --x} becomes {prog, --x} with argc 2.
            --i;
        }
    }
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
