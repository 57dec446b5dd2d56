#pragma once

#include <cstdint>

namespace fleet {

// A small random sequence that gives the same numbers on every machine for the same seed, so the
// demo data can be asserted exactly. Not for secrets.
class DemoRandom {
public:
    explicit DemoRandom(uint64_t seed) : m_state(seed) {}

    // A seed for a separate sequence derived from two values (a fleet seed and a vehicle, say).
    static uint64_t mix(uint64_t a, uint64_t b);

    uint64_t next();
    // In [0, 1).
    double uniform();
    double uniform(double low, double high);
    // In [low, high], both included.
    int64_t range(int64_t low, int64_t high);
    bool chance(double probability);

private:
    uint64_t m_state;
};

} // namespace fleet
