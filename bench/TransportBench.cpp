// 1,000 sequential GET requests through APIHTTPClient against the same 1,000 requests made with a
// bare libcurl easy handle that keeps its connection alive; both against one local server that
// answers a small JSON body. The last lines print the cost of the transport per request as a
// multiple of the bare loop's, in real time and in CPU time of the whole process.
#include "bench/ProcessCPU.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/OperationQueue.h"
#include "service/APIHTTPClient.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

using bench::processCPUSeconds;
using bench::reportCPU;

// Requests per benchmark iteration; reportCPU, SetItemsProcessed and the printed per-request times
// all divide by it.
constexpr int kRequests = 1000;
constexpr const char* kAnswer =
    R"({"total":1,"error":{"code":200,"description":"OK"},"live":{"datetime":"2026-12-14 10:00:00","speed":"42","rpm":"1800","street":"Main Street 1"}})";

// 100 shifted left by 20 bits: 104,857,600 bytes, which the 64 KiB pieces below fill in exactly
// 1600 writes.
constexpr size_t kHugeAnswerBytes = 100u << 20;

// A failed answer of kHugeAnswerBytes, written piece by piece so that the server holds none of it;
// of a type the server library does not compress, so the client reads every byte.
void hugeFailedAnswer(httplib::Response& response, bool announced) {
    // One static 64 KiB piece is written again and again, so the answer costs the server one piece
    // of memory however long it is; write sends at most what remains before kHugeAnswerBytes.
    static const std::string piece(64u << 10, 'x');
    response.status = 500;
    auto write = [](size_t offset, httplib::DataSink& sink) {
        const size_t length = std::min(piece.size(), kHugeAnswerBytes - offset);
        return sink.write(piece.data(), length);
    };
    // Announced: the length is given up front and the library passes the offset to continue from.
    // Otherwise the body goes out chunked, with no length known to the client.
    if (announced) {
        response.set_content_provider(
            kHugeAnswerBytes, "application/octet-stream",
            [write](size_t offset, size_t, httplib::DataSink& sink) { return write(offset, sink); });
    } else {
        // The chunked provider keeps its own count of bytes sent; the shared_ptr lets every copy
        // of the lambda advance the same counter.
        auto sent = std::make_shared<size_t>(0);
        response.set_chunked_content_provider("application/octet-stream",
                                              [write, sent](size_t, httplib::DataSink& sink) {
                                                  // After the 1600th piece the next call ends the
                                                  // stream with sink.done() rather than writing an
                                                  // empty piece.
                                                  if (*sent >= kHugeAnswerBytes) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  const bool ok = write(*sent, sink);
                                                  *sent += std::min(piece.size(), kHugeAnswerBytes - *sent);
                                                  return ok;
                                              });
    }
}

class LiveServer {
public:
    LiveServer() {
        m_server.Get("/live", [](const httplib::Request&, httplib::Response& response) {
            // With a charset the server library does not compress the answer, which would
            // otherwise cost more than the transfer itself.
            response.set_content(kAnswer, "application/json; charset=utf-8");
        });
        m_server.Get("/huge-announced", [](const httplib::Request&, httplib::Response& response) {
            hugeFailedAnswer(response, true);
        });
        m_server.Get("/huge-chunked", [](const httplib::Request&, httplib::Response& response) {
            hugeFailedAnswer(response, false);
        });
        // Keep-alive connections stay open for up to a million requests, so both the bare loop and
        // the client can reuse one connection over whole runs; no-delay stops small answers from
        // waiting on Nagle's algorithm.
        m_server.set_keep_alive_max_count(1000000);
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Spins until the listening thread reports running, so the first request cannot arrive
        // before the server accepts.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~LiveServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Started on first use and shared by every benchmark in the process; the static is destroyed, and
// the server thread joined, at exit.
LiveServer& liveServer() {
    static LiveServer server;
    return server;
}

// Times the full client path: each request is issued with a vehid parameter, then the main run
// loop is pumped until the callback sets done, so requests run strictly one after another. Process
// CPU is sampled around all iterations and so includes the server thread.
void transportRequests(benchmark::State& state) {
    platform::RunLoop::main().bindToCurrentThread();
    const std::string url = liveServer().url("/live");
    const APIHTTPClient::Parameters params = {{"vehid", 12}};
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            ResponseKind kind = ResponseKindUnexpected;
            APIHTTPClient::JSONFromURLWithString(
                url, "GET", params, std::nullopt, true,
                [&](const platform::ResponseObject& object, ResponseKind k, const auto&, const auto&) {
                    // A non-JSON object counts as failure even if the kind reported was OK.
                    kind = object.isJSON() ? k : ResponseKindUnexpected;
                    done = true;
                });
            // runUntil gives false when done is still unset after 5 seconds; either that or a kind
            // other than OK ends the benchmark with an error.
            if (!platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(5)) ||
                kind != ResponseKindOK) {
                state.SkipWithError("a request failed");
                return;
            }
        }
    }
    reportCPU(state, processCPUSeconds() - cpuStart, kRequests);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// The HTTP client alone, its operations made on the main thread: what the transport costs
// without building on the background queue.
void operationRequests(benchmark::State& state) {
    // The same loop with the parameter already in the URL: one HTTPRequestOperation per request,
    // ignoring local cache data, with a 30 second timeout.
    platform::RunLoop::main().bindToCurrentThread();
    const auto url = platform::URL::URLWithString(liveServer().url("/live?vehid=12"));
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            bool succeeded = false;
            auto operation = std::make_shared<platform::HTTPRequestOperation>(platform::URLRequest(
                *url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 30.0));
            operation->setResponseSerializer(platform::JSONResponseSerializer::serializer());
            // Success with a non-JSON object still fails the check below; the failure block only
            // sets done.
            operation->setCompletionBlockWithSuccess(
                [&](const auto&, const platform::ResponseObject& object) {
                    succeeded = object.isJSON();
                    done = true;
                },
                [&](const auto&, const auto&) { done = true; });
            // Queued on the main queue, the operation is carried out while the runUntil loop that
            // follows pumps this thread's run loop.
            platform::OperationQueue::mainQueue().addOperation(operation);
            if (!platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(5)) ||
                !succeeded) {
                state.SkipWithError("a request failed");
                return;
            }
        }
    }
    reportCPU(state, processCPUSeconds() - cpuStart, kRequests);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// libcurl write callback: appends each piece to the std::string passed as WRITEDATA and returns
// the full byte count, since a smaller return makes libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One easy handle is reused for every request, so libcurl keeps the connection to the server alive
// between performs; NOSIGNAL keeps its timeouts from using signals.
void bareCurlRequests(benchmark::State& state) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURL* easy = curl_easy_init();
    const std::string url = liveServer().url("/live?vehid=12");
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            // The body is emptied per request so it holds only the latest answer; DoNotOptimize
            // below keeps the optimizer from discarding the collected bytes.
            body.clear();
            long status = 0;
            // Transport errors, a missing status and any status other than 200 all count as
            // failure; the handle is cleaned up on this path too.
            if (curl_easy_perform(easy) != CURLE_OK ||
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
                state.SkipWithError("a request failed");
                curl_easy_cleanup(easy);
                return;
            }
            benchmark::DoNotOptimize(body.data());
        }
    }
    reportCPU(state, processCPUSeconds() - cpuStart, kRequests);
    curl_easy_cleanup(easy);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// Peak resident set size of the process from getrusage; it only ever grows, so a difference shows
// growth since a baseline.
long peakRSSKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One failed answer of 100 MB through APIHTTPClient: how much the process's peak memory grows and
// how long its log line is. Peak memory only grows, so run each case alone:
//   bench_transport --benchmark_filter=HugeFailedAnswer/announced
void hugeFailedAnswerMemory(benchmark::State& state, const std::string& path) {
    // Log echo is turned off and lines are captured instead, so the huge answer's log output is
    // measured rather than printed. Each iteration clears the capture, waits up to 60 seconds for
    // the callback whatever its outcome, and keeps the longest captured line.
    platform::RunLoop::main().bindToCurrentThread();
    platform::Log::setEcho(false);
    platform::Log::startCapture();
    const std::string url = liveServer().url(path);
    const long peakBefore = peakRSSKilobytes();
    size_t logged = 0;
    for (auto _ : state) {
        platform::Log::clearCapture();
        bool done = false;
        APIHTTPClient::JSONFromURLWithString(
            url, "GET", std::nullopt, std::nullopt, true,
            [&](const auto&, ResponseKind, const auto&, const auto&) { done = true; });
        if (!platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(60))) {
            state.SkipWithError("the request did not end");
            return;
        }
        for (const auto& line : platform::Log::capturedLines())
            logged = std::max(logged, line.size());
    }
    // Kilobytes over 1024 give megabytes: a growth of 204800 kB prints 200.
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peakRSSKilobytes() - peakBefore) / 1024.0;
    state.counters["longest_log_line_bytes"] = static_cast<double>(logged);
}

// Iterations(1) makes one request per run; Name replaces the generated name, matching the filter
// given above.
BENCHMARK_CAPTURE(hugeFailedAnswerMemory, announced, std::string("/huge-announced"))
    ->Name("HugeFailedAnswer/announced")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(hugeFailedAnswerMemory, chunked, std::string("/huge-chunked"))
    ->Name("HugeFailedAnswer/chunked")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// UseRealTime and MinTime(2.0) make each run's name end in "/min_time:2.000/real_time", the exact
// keys RatioReporter::Finalize looks up.
BENCHMARK(bareCurlRequests)
    ->Name("bareCurl/1000GET")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(operationRequests)
    ->Name("HTTPRequestOperation/1000GET")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(transportRequests)
    ->Name("APIHTTPClient/1000GET")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Remembers each benchmark's real time per iteration to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores each successful run's real time per iteration under its full name, in the benchmark's
    // unit (milliseconds here), plus the process CPU counter when present, then prints as the
    // console reporter would.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (auto cpu = run.counters.find("process_cpu_us_per_request"); cpu != run.counters.end())
                m_cpu[run.benchmark_name()] = cpu->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // After all runs, prints per-request times only when both the bare and the APIHTTPClient runs
    // succeeded. Milliseconds times 1000 over 1000 requests gives microseconds: 80 ms and 200 ms
    // per iteration print 80.0 and 200.0 us and a ratio of 2.50x. The HTTPRequestOperation run is
    // not in the ratio.
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto bare = m_times.find("bareCurl/1000GET/min_time:2.000/real_time");
        const auto ours = m_times.find("APIHTTPClient/1000GET/min_time:2.000/real_time");
        if (bare == m_times.end() || ours == m_times.end() || bare->second <= 0)
            return;
        std::printf("real time per request: bare libcurl %.1f us, APIHTTPClient %.1f us, ratio %.2fx\n",
                    bare->second * 1000.0 / kRequests, ours->second * 1000.0 / kRequests,
                    ours->second / bare->second);
        // operator[] yields 0 for a run without the counter, which the check below turns into no
        // CPU line.
        const double bareCPU = m_cpu[bare->first];
        const double ourCPU = m_cpu[ours->first];
        if (bareCPU > 0)
            std::printf("process CPU per request: bare libcurl %.1f us, APIHTTPClient %.1f us, ratio %.2fx\n",
                        bareCPU, ourCPU, ourCPU / bareCPU);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu;
};

} // namespace

// The custom reporter replaces the default console one; unrecognized arguments end the program
// with status 1.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
