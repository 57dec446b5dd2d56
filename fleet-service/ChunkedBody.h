#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fleet {

// Finds the end of a chunked request body as its bytes arrive (chunk-size lines, data, the last
// chunk and any trailer lines), within a cap on its data and on the bytes that frame it, so that a
// worker is handed the body only once it is whole.
class ChunkedBody {
public:
    enum class State {
        Incomplete,
        // The body ends at `end()`.
        Complete,
        // A chunk-size line or a chunk's end that is not what the coding allows.
        Malformed,
        // More data than the cap, or more framing than a body of that size needs.
        TooLarge,
    };

    explicit ChunkedBody(uint64_t maxData);

    // Scans the body's bytes gathered so far, from its first byte on; each call goes on from where
    // the last one stopped.
    State scan(std::string_view body);
    State state() const { return m_state; }
    size_t end() const { return m_offset; }

private:
    enum class Part { Size, Data, DataEnd, Trailer };

    State step(std::string_view body);

    uint64_t m_maxData;
    Part m_part = Part::Size;
    size_t m_offset = 0;
    uint64_t m_left = 0;
    uint64_t m_data = 0;
    State m_state = State::Incomplete;
};

} // namespace fleet
