// One "/live" request through the service facade (call to completion, mapping included) against a
// bare libcurl request with keep-alive plus a plain JSON parse of the same answer.
#include "model/LiveResponse.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/URL.h"
#include "service/API.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const char* const kLiveAnswer =
    R"({"total":1,"error":{"code":200,"description":"OK"},"live":{"datetime":"2026-12-14 10:00:00",)"
    R"("vehicles":{"vehicleId":12,"name":"Van","registration":"ZG-1","mapLineColor":"#f80","icon":"car"},)"
    R"("active":"1","speed":54,"powerSupply":"12.6","powerSupplyType":"V","sig":"4","direction":"90",)"
    R"("fuel":"40","fuelType":"l","rpm":2100,"odometer":"120000","led":{"z1":"#f00","z3":"#0f0","z4":"#00f",)"
    R"("z6":"#fff","z8":"#000","z14":"#f80","z23":"#888","z28":"#123","z33":"#abc"},"street":"Main Street",)"
    R"("temp":"21","location":{"lat":"45.81","lon":"15.98"}}})";

// A keep-alive loopback server that answers every "/live" with the same record.
class LiveServer {
public:
    LiveServer() {
        m_server.set_tcp_nodelay(true);
        m_server.Get("/live", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kLiveAnswer, "application/json");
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
    platform::Log::clearCapture();
}
BENCHMARK(BM_LiveThroughAPI)->Unit(benchmark::kMicrosecond);

// The transport alone in JSON mode, so the facade's own share (mapping off the main thread and the
// hand-back) shows too.
void BM_LiveThroughTransport(benchmark::State& state) {
    platform::Log::setEcho(false);
    platform::RunLoop::main().bindToCurrentThread();
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(
        platform::NetworkReachabilityManager::Status::ReachableViaWiFi);
    const std::string url = server().baseURL() + "/live";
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
    platform::Log::clearCapture();
}
BENCHMARK(BM_LiveThroughTransport)->Unit(benchmark::kMicrosecond);

// The facade's own share: mapping on a background queue and the hand-back to the main queue.
void BM_LiveAnswerHandling(benchmark::State& state) {
    platform::RunLoop::main().bindToCurrentThread();
    const auto answer = platform::ResponseObject::json(nlohmann::json::parse(kLiveAnswer));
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
BENCHMARK(BM_LiveAnswerHandling)->Unit(benchmark::kMicrosecond);

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BM_LiveBareCurl(benchmark::State& state) {
    CURL* curl = curl_easy_init();
    const std::string url = server().baseURL() + "/live?vehid=12";
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("the bare request failed");
            break;
        }
        auto value = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(value);
    }
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_LiveBareCurl)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
