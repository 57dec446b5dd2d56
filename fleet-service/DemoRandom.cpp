/*
 * Turns a seed into a repeatable stream: next adds a fixed step to the state and scrambles it, and
 * uniform, range and chance all draw from next, so the order of calls decides every later number.
 */
#include "fleet-service/DemoRandom.h"

namespace fleet {

namespace {

uint64_t scramble(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

uint64_t DemoRandom::mix(uint64_t a, uint64_t b) {
    return scramble(scramble(a + 0x9e3779b97f4a7c15ULL) ^
                    (b * 0xd1342543de82ef95ULL + 0x632be59bd9b4e019ULL));
}

uint64_t DemoRandom::next() {
    m_state += 0x9e3779b97f4a7c15ULL;
    return scramble(m_state);
}

double DemoRandom::uniform() {
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53, so the
    // result stays below 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double DemoRandom::uniform(double low, double high) {
    return low + (high - low) * uniform();
}

int64_t DemoRandom::range(int64_t low, int64_t high) {
    // Reversed or single-value ranges return low without drawing, so the sequence does not
    // advance.
    if (high <= low)
        return low;
    // For low 2 and high 5 the span is 4, giving 2 to 5.
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    return low + static_cast<int64_t>(next() % span);
}

bool DemoRandom::chance(double probability) {
    return uniform() < probability;
}

} // namespace fleet
