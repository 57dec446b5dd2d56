#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fleet {

// Gathers the head of one HTTP request (request line and header lines, up to the blank line) as its
// bytes arrive, within a cap on bytes and on lines, so a client cannot make the service hold more.
class HeadReader {
public:
    enum class State {
        // The blank line has not come yet.
        Incomplete,
        // The head is whole; `take()` gives it with whatever followed it.
        Complete,
        // More bytes or lines than the caps allow.
        TooLarge,
        // A head that ends in a bare line feed, which the request parser would not take as its end.
        Malformed,
    };

    HeadReader(size_t maxBytes, size_t maxLines);

    State add(std::string_view bytes);
    State state() const { return m_state; }
    // Whether any byte of a head has come.
    bool started() const { return !m_bytes.empty(); }
    // The head's length, blank line included, once it is complete.
    size_t headLength() const { return m_state == State::Complete ? m_lineStart : 0; }
    // The bytes gathered (the head and what came after it); the reader starts over.
    std::string take();
    // Starts over with bytes that came after an earlier request.
    State restart(std::string bytes);

private:
    State scan();

    size_t m_maxBytes;
    size_t m_maxLines;
    std::string m_bytes;
    // Where the next line starts, and how many lines ended before it.
    size_t m_lineStart = 0;
    size_t m_lines = 0;
    State m_state = State::Incomplete;
};

} // namespace fleet
