// Cost of mapping answers onto envelopes, from bytes to envelope, next to a general JSON parse of
// the same bytes (nlohmann::json, "Parse..."), which stays as the reference: the last line prints
// "MapMapFromText" as a share of "ParseMap". "Decode..." is the mapper's own decoding alone.
#include "model/MapResponse.h"
#include "model/VehiclesResponse.h"
#include "platform/json/JSONDocument.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using nlohmann::json;

// A day's track as the service sends it: mixed numbers and texts, a parking stop now and then.
std::string mapAnswer(int points) {
    json entries = json::array();
    for (int i = 0; i < points; ++i) {
        const bool parking = i % 50 == 25;
        entries.push_back(
            {{"lp", i},
             {"location",
              {{"lat", std::to_string(45.80 + i * 0.00001)}, {"lon", std::to_string(15.90 + i * 0.00002)}}},
             {"dateTime",
              "2015-03-02 " + std::to_string(10 + i % 10) + ":" + std::to_string(10 + i % 50) + ":00"},
             {"duration", parking ? "00:35" : ""},
             {"totdist", i * 0.013},
             {"label", parking ? "Parking" : ""},
             {"street", "Vukovarska " + std::to_string(i % 200) + ", Zagreb"}});
    }
    return json{{"total", points}, {"error", {{"code", 200}, {"description", "OK"}}}, {"map", entries}}
        .dump();
}

std::string vehiclesAnswer(int count) {
    json vehicles = json::array();
    for (int i = 0; i < count; ++i) {
        vehicles.push_back({{"vehicleId", 1000 + i},
                            {"name", "Delivery van " + std::to_string(i)},
                            {"registration", "ZG-" + std::to_string(1000 + i) + "-AB"},
                            {"mapLineColor", "#3366ff"},
                            {"icon", "van_blue"}});
    }
    return json{{"total", 45}, {"error", {{"code", 200}, {"description", "OK"}}}, {"vehicles", vehicles}}
        .dump();
}

const std::string& mapText() {
    static const std::string text = mapAnswer(10000);
    return text;
}

const std::string& vehiclesText() {
    static const std::string text = vehiclesAnswer(20);
    return text;
}

void ParseMap(benchmark::State& state) {
    mapText(); // made before the clock runs
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(mapText()));
    state.SetBytesProcessed(state.iterations() * mapText().size());
}

void MapMapFromText(benchmark::State& state) {
    mapText();
    for (auto _ : state) {
        auto mapping = MapResponse::fromJSONString(mapText());
        if (!mapping.record)
            state.SkipWithError("the /map answer does not map");
        benchmark::DoNotOptimize(mapping);
    }
    state.SetBytesProcessed(state.iterations() * mapText().size());
}

std::shared_ptr<const platform::JSONDocument> decoded(const std::string& text) {
    platform::ErrorPtr error;
    auto document = platform::JSONDocument::parse(text, error);
    if (!document)
        throw std::runtime_error("the answer does not decode");
    return document;
}

// The decoding alone, as the HTTP client's JSON serializer does it.
void DecodeMap(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(decoded(mapText()));
    state.SetBytesProcessed(state.iterations() * mapText().size());
}

// The mapping alone, from an answer decoded beforehand, as the request facade does it.
void MapMapFromDecoded(benchmark::State& state) {
    const auto document = decoded(mapText());
    for (auto _ : state)
        benchmark::DoNotOptimize(MapResponse::modelClass(document->root()));
}

void ParseVehicles(benchmark::State& state) {
    vehiclesText();
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(vehiclesText()));
    state.SetBytesProcessed(state.iterations() * vehiclesText().size());
}

void MapVehiclesFromText(benchmark::State& state) {
    vehiclesText();
    for (auto _ : state) {
        auto mapping = VehiclesResponse::fromJSONString(vehiclesText());
        if (!mapping.record)
            state.SkipWithError("the /vehicles answer does not map");
        benchmark::DoNotOptimize(mapping);
    }
    state.SetBytesProcessed(state.iterations() * vehiclesText().size());
}

void MapVehiclesFromDecoded(benchmark::State& state) {
    const auto document = decoded(vehiclesText());
    for (auto _ : state)
        benchmark::DoNotOptimize(VehiclesResponse::modelClass(document->root()));
}

void WriteMap(benchmark::State& state) {
    const auto envelope = MapResponse::fromJSONString(mapText()).record;
    for (auto _ : state)
        benchmark::DoNotOptimize(envelope->toJSONString());
}

} // namespace

BENCHMARK(ParseMap)->Unit(benchmark::kMillisecond);
BENCHMARK(MapMapFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(MapMapFromDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteMap)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseVehicles)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapVehiclesFromText)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapVehiclesFromDecoded)->Unit(benchmark::kMicrosecond);

namespace {

// Remembers each benchmark's real time to print the share of the reference parse at the end.
class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (!run.error_occurred) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
                m_cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto reference = m_times.find("ParseMap");
        const auto mapped = m_times.find("MapMapFromText");
        if (reference == m_times.end() || mapped == m_times.end() || reference->second <= 0)
            return;
        std::printf("10,000-point /map from bytes to envelope: %.2f ms, %.2fx the nlohmann parse (%.2f ms)\n",
                    mapped->second, mapped->second / reference->second, reference->second);
        // Both run on one thread: their CPU times are the fairer figure on a busy machine.
        const double referenceCPU = m_cpu["ParseMap"];
        const double mappedCPU = m_cpu["MapMapFromText"];
        if (referenceCPU > 0)
            std::printf("in CPU time: %.2f ms, %.2fx the nlohmann parse (%.2f ms)\n", mappedCPU,
                        mappedCPU / referenceCPU, referenceCPU);
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_cpu;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
