// Cost of mapping answers onto envelopes next to a bare parse of the same bytes: the mapper's own
// overhead is the ratio of "Map...FromText" to "Parse...".
#include "model/MapResponse.h"
#include "model/VehiclesResponse.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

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
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(mapText()));
    state.SetBytesProcessed(state.iterations() * mapText().size());
}

void MapMapFromText(benchmark::State& state) {
    for (auto _ : state) {
        auto mapping = MapResponse::fromJSONString(mapText());
        if (!mapping.record)
            state.SkipWithError("the /map answer does not map");
        benchmark::DoNotOptimize(mapping);
    }
    state.SetBytesProcessed(state.iterations() * mapText().size());
}

// The mapping alone, from a value decoded beforehand, as the request facade does it.
void MapMapFromDecoded(benchmark::State& state) {
    const auto decoded = json::parse(mapText());
    for (auto _ : state)
        benchmark::DoNotOptimize(MapResponse::modelClass(decoded));
}

void ParseVehicles(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(vehiclesText()));
    state.SetBytesProcessed(state.iterations() * vehiclesText().size());
}

void MapVehiclesFromText(benchmark::State& state) {
    for (auto _ : state) {
        auto mapping = VehiclesResponse::fromJSONString(vehiclesText());
        if (!mapping.record)
            state.SkipWithError("the /vehicles answer does not map");
        benchmark::DoNotOptimize(mapping);
    }
    state.SetBytesProcessed(state.iterations() * vehiclesText().size());
}

void MapVehiclesFromDecoded(benchmark::State& state) {
    const auto decoded = json::parse(vehiclesText());
    for (auto _ : state)
        benchmark::DoNotOptimize(VehiclesResponse::modelClass(decoded));
}

void WriteMap(benchmark::State& state) {
    const auto envelope = MapResponse::fromJSONString(mapText()).record;
    for (auto _ : state)
        benchmark::DoNotOptimize(envelope->toJSONString());
}

} // namespace

BENCHMARK(ParseMap)->Unit(benchmark::kMillisecond);
BENCHMARK(MapMapFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(MapMapFromDecoded)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteMap)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseVehicles)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapVehiclesFromText)->Unit(benchmark::kMicrosecond);
BENCHMARK(MapVehiclesFromDecoded)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
