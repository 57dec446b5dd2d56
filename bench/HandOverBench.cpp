// How long a URL hand-over to the running application takes while another process of the user
// holds a connection to its listener: alone, beside a client that connected and sends nothing,
// and beside one that sent part of its line and stops. The last lines print each delay against the
// hand-over alone. Real time, measured around the sending side's call.
#include "platform/foundation/RunLoop.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr const char* kScheme = "benchhandover";

// Another process's connection to the listener, which says `partial` and then holds on.
class HoldingClient {
public:
    explicit HoldingClient(const std::string& partial) {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = platform::URLHandover::socketPath(kScheme).string();
        std::copy(path.begin(), path.end(), address.sun_path);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (m_connected && !partial.empty())
            ::send(m_fd, partial.data(), partial.size(), MSG_NOSIGNAL);
    }
    ~HoldingClient() { ::close(m_fd); }
    HoldingClient(const HoldingClient&) = delete;
    HoldingClient& operator=(const HoldingClient&) = delete;
    bool connected() const { return m_connected; }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// 0: the hand-over alone; 1: beside a silent holding client; 2: beside a client with half a line.
void handOver(benchmark::State& state) {
    platform::RunLoop::main().bindToCurrentThread();
    int received = 0;
    auto listener = platform::URLListener::listen(kScheme, [&](const std::string&) { ++received; });
    if (!listener) {
        state.SkipWithError("no listener");
        return;
    }
    const std::string url = std::string(kScheme) + "://vehicles";
    for (auto _ : state) {
        std::unique_ptr<HoldingClient> holder;
        if (state.range(0) > 0) {
            holder = std::make_unique<HoldingClient>(state.range(0) == 2 ? std::string(kScheme) + "://ha" : "");
            if (!holder->connected()) {
                state.SkipWithError("the holding client did not connect");
                break;
            }
        }
        std::atomic<bool> done{false};
        bool taken = false;
        double seconds = 0;
        std::thread sender([&] {
            const auto start = std::chrono::steady_clock::now();
            taken = platform::URLHandover::sendToRunningApplication(url);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            done = true;
        });
        platform::RunLoop::main().runUntil([&] { return done.load(); }, std::chrono::seconds(30));
        sender.join();
        if (!taken) {
            state.SkipWithError("the hand-over was not taken");
            break;
        }
        state.SetIterationTime(seconds);
    }
    platform::RunLoop::main().runUntilIdle();
}

BENCHMARK(handOver)->Name("HandOver/alone")->Arg(0)->UseManualTime()->Unit(benchmark::kMicrosecond)
    ->Iterations(200);
BENCHMARK(handOver)->Name("HandOver/besideSilentClient")->Arg(1)->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->Iterations(10);
BENCHMARK(handOver)->Name("HandOver/besideHalfALine")->Arg(2)->UseManualTime()
    ->Unit(benchmark::kMicrosecond)->Iterations(10);

class DelayReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred)
                m_times[run.benchmark_name().substr(0, run.benchmark_name().find("/", 9))] =
                    run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto alone = m_times.find("HandOver/alone");
        if (alone == m_times.end())
            return;
        std::printf("hand-over alone: %.0f us\n", alone->second);
        for (const char* name : {"HandOver/besideSilentClient", "HandOver/besideHalfALine"}) {
            if (auto it = m_times.find(name); it != m_times.end())
                std::printf("%s: %.0f us, delay %.0f us\n", name, it->second, it->second - alone->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv) {
    // A data root of its own, so the user's running application is never asked.
    std::string root = (std::filesystem::temp_directory_path() / "velmoro-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 2;
    setenv("VELMORO_DATA_ROOT", root.c_str(), 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    DelayReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
