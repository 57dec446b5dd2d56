// CPU time of the whole process (client threads, network thread and an in-process server), which a
// busy machine's scheduler does not inflate the way it inflates real time.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace bench {

inline double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The counter the ratio reporters read: microseconds of process CPU per request.
inline void reportCPU(benchmark::State& state, double cpuSeconds, long requestsPerIteration = 1) {
    if (state.iterations() > 0)
        state.counters["process_cpu_us_per_request"] =
            cpuSeconds * 1e6 / static_cast<double>(state.iterations() * requestsPerIteration);
}

} // namespace bench
