// Maps "/info" answers on the background pool, as the service client does with each answer, and
// ends the process with exit() while the mappings still run, as a program that quits in the
// middle of a refresh does. Exits 0 unless a mapping failed; a sanitizer reports anything the
// exit frees under a running mapping.
#include "model/InfoResponse.h"
#include "platform/foundation/RunLoop.h"
#include "tests/model/Fixtures.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main() {
    const std::string answer = fixtures::envelope("info", fixtures::info()).dump();
    std::atomic<long> mapped{0};
    std::atomic<bool> failed{false};
    // Far more than the workers get through before the exit, so every one of them is mapping
    // when it comes.
    constexpr long kJobs = 4000;
    constexpr long kMappingsPerJob = 100;
    constexpr long kBeforeExit = 2000;
    for (long i = 0; i < kJobs; ++i) {
        platform::dispatchGlobal([&] {
            for (long n = 0; n < kMappingsPerJob; ++n) {
                if (InfoResponse::fromJSONString(answer).record)
                    mapped.fetch_add(1);
                else
                    failed = true;
            }
        });
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mapped.load() < kBeforeExit && !failed && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (failed || mapped.load() < kBeforeExit) {
        std::fprintf(stderr, "the mappings did not run as they should\n");
        std::exit(3);
    }
    std::exit(0);
}
