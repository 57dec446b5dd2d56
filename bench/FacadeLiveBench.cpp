// One "/live" request through the service facade (call to completion, mapping included) against a
// bare libcurl request plus the same decoding and mapping of the answer. Like with like: both ask
// for the same encodings and get the answer uncompressed, both keep one connection alive for the
// whole run. Reports real time and the process's CPU time per request; the last lines print the
// ratios.
#include "bench/ProcessCPU.h"
#include "model/LiveResponse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/json/JSONDocument.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/URL.h"
#include "service/API.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using bench::processCPUSeconds;
using bench::reportCPU;

const char* const kLiveAnswer =
    R"({"total":1,"error":{"code":200,"description":"OK"},"live":{"datetime":"2026-12-14 10:00:00",)"
    R"("vehicles":{"vehicleId":12,"name":"Van","registration":"ZG-1","mapLineColor":"#f80","icon":"car"},)"
    R"("active":"1","speed":54,"powerSupply":"12.6","powerSupplyType":"V","sig":"4","direction":"90",)"
    R"("fuel":"40","fuelType":"l","rpm":2100,"odometer":"120000","led":{"z1":"#f00","z3":"#0f0","z4":"#00f",)"
    R"("z6":"#fff","z8":"#000","z14":"#f80","z23":"#888","z28":"#123","z33":"#abc"},"street":"Main Street",)"
    R"("temp":"21","location":{"lat":"45.81","lon":"15.98"}}})";

// A keep-alive loopback server that answers every "/live" with the same record, uncompressed
// whatever the client accepts (the server library compresses no type that names a charset), and
// keeps a connection for the whole run.
class LiveServer {
public:
    LiveServer() {
        m_server.set_tcp_nodelay(true);
        m_server.set_keep_alive_max_count(1000000);
        m_server.Get("/live", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kLiveAnswer, "application/json; charset=utf-8");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("no port for the bench server");
        // Bound and listening already: connections wait in the backlog until the loop accepts them.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LiveServer() {
        m_server.stop();
        m_thread.join();
    }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

LiveServer& server() {
    static LiveServer instance;
    return instance;
}

void BM_LiveThroughAPI(benchmark::State& state) {
    platform::Log::setEcho(false);
    platform::RunLoop::main().bindToCurrentThread();
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(
        platform::NetworkReachabilityManager::Status::ReachableViaWiFi);
    API::setAPIBaseURLWithString(server().baseURL());
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        bool done = false;
        std::shared_ptr<APIResponse> envelope;
        API::getWithPath("/live", {{"vehid", int64_t{12}}}, LiveResponse::modelClass, {},
                         [&](const std::shared_ptr<APIResponse>& response, ResponseKind, int64_t,
                             const platform::ErrorPtr&) {
                             envelope = response;
                             done = true;
                         });
        if (!platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(5)) || !envelope) {
            state.SkipWithError("the request through the facade failed");
            break;
        }
        benchmark::DoNotOptimize(envelope);
    }
    reportCPU(state, processCPUSeconds() - cpuStart);
    platform::Log::clearCapture();
}
BENCHMARK(BM_LiveThroughAPI)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// The transport alone in JSON mode, so the facade's own share (mapping off the main thread and the
// hand-back) shows too.
void BM_LiveThroughTransport(benchmark::State& state) {
    platform::Log::setEcho(false);
    platform::RunLoop::main().bindToCurrentThread();
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(
        platform::NetworkReachabilityManager::Status::ReachableViaWiFi);
    const std::string url = server().baseURL() + "/live";
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        bool done = false;
        bool ok = false;
        APIHTTPClient::JSONFromURLWithString(
            url, "GET", APIHTTPClient::Parameters{{"vehid", int64_t{12}}}, std::nullopt, true,
            [&](const platform::ResponseObject& object, ResponseKind kind, const auto&, const auto&) {
                ok = kind == ResponseKindOK && object.isJSON();
                done = true;
            });
        if (!platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(5)) || !ok) {
            state.SkipWithError("the request through the transport failed");
            break;
        }
    }
    reportCPU(state, processCPUSeconds() - cpuStart);
    platform::Log::clearCapture();
}
BENCHMARK(BM_LiveThroughTransport)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// The facade's own share: mapping on a background queue and the hand-back to the main queue.
void BM_LiveAnswerHandling(benchmark::State& state) {
    platform::RunLoop::main().bindToCurrentThread();
    platform::ErrorPtr error;
    const auto answer = platform::ResponseObject::json(platform::JSONDocument::parse(kLiveAnswer, error));
    const auto url = platform::URL::URLWithString(server().baseURL() + "/live");
    const auto response =
        std::make_shared<platform::HTTPURLResponse>(*url, 200, platform::HTTPHeaderFields{});
    for (auto _ : state) {
        bool done = false;
        std::shared_ptr<APIResponse> envelope;
        API::handleCompletionWithJSON(answer, ResponseKindOK, response, nullptr,
                                      [&](const std::shared_ptr<APIResponse>& mapped, ResponseKind, int64_t,
                                          const platform::ErrorPtr&) {
                                          envelope = mapped;
                                          done = true;
                                      },
                                      LiveResponse::modelClass, {});
        if (!platform::RunLoop::main().runUntil([&] { return done; }, std::chrono::seconds(5)) || !envelope) {
            state.SkipWithError("the answer did not map");
            break;
        }
    }
}
BENCHMARK(BM_LiveAnswerHandling)->Unit(benchmark::kMicrosecond)->UseRealTime();

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The same request with one libcurl easy handle on the calling thread, its answer decoded and
// mapped as the facade does it.
void BM_LiveBareCurl(benchmark::State& state) {
    CURL* curl = curl_easy_init();
    const std::string url = server().baseURL() + "/live?vehid=12";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The encodings the HTTP client asks for.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const double cpuStart = processCPUSeconds();
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("the bare request failed");
            break;
        }
        auto mapping = LiveResponse::fromJSONString(body);
        if (!mapping.record || !mapping.record->isValidResponse()) {
            state.SkipWithError("the bare answer did not map");
            break;
        }
        benchmark::DoNotOptimize(mapping);
    }
    reportCPU(state, processCPUSeconds() - cpuStart);
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_LiveBareCurl)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

// Remembers each benchmark's real time and CPU per request to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            m_times[name] = run.GetAdjustedRealTime();
            if (auto cpu = run.counters.find("process_cpu_us_per_request"); cpu != run.counters.end())
                m_cpu[name] = cpu->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        compare("BM_LiveThroughAPI");
        compare("BM_LiveThroughTransport");
    }

private:
    void compare(const std::string& ours) {
        const std::string bare = "BM_LiveBareCurl";
        if (!m_times.count(bare) || !m_times.count(ours) || m_times[bare] <= 0)
            return;
        std::printf("real time per request: bare libcurl + mapping %.1f us, %s %.1f us, ratio %.2fx\n",
                    m_times[bare], ours.c_str(), m_times[ours], m_times[ours] / m_times[bare]);
        if (m_cpu[bare] > 0)
            std::printf("process CPU per request: bare libcurl + mapping %.1f us, %s %.1f us, ratio %.2fx\n",
                        m_cpu[bare], ours.c_str(), m_cpu[ours], m_cpu[ours] / m_cpu[bare]);
    }

    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
