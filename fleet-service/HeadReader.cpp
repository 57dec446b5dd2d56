/*
 * Accumulates arriving bytes and rescans them only from the first unfinished line, settling once
 * on Complete, Malformed or TooLarge. take hands back everything gathered and resets the reader,
 * and restart seeds the next head with leftover bytes.
 */
#include "fleet-service/HeadReader.h"

namespace fleet {

HeadReader::HeadReader(size_t maxBytes, size_t maxLines) : m_maxBytes(maxBytes), m_maxLines(maxLines) {}

HeadReader::State HeadReader::add(std::string_view bytes) {
    // Once settled, the state is sticky and further bytes are not kept.
    if (m_state != State::Incomplete)
        return m_state;
    m_bytes.append(bytes);
    return scan();
}

HeadReader::State HeadReader::scan() {
    for (;;) {
        const size_t end = m_bytes.find('\n', m_lineStart);
        if (end == std::string::npos)
            break;
        const size_t length = end - m_lineStart;
        // Only the head's own length is tested against the cap, so body bytes that arrived with it
        // do not count. The blank line itself is not counted as a line.
        if (length == 0 || (length == 1 && m_bytes[m_lineStart] == '\r')) {
            if (end + 1 > m_maxBytes)
                return m_state = State::TooLarge;
            m_lineStart = end + 1;
            return m_state = length == 1 ? State::Complete : State::Malformed;
        }
        if (++m_lines > m_maxLines)
            return m_state = State::TooLarge;
        m_lineStart = end + 1;
    }
    if (m_bytes.size() > m_maxBytes)
        return m_state = State::TooLarge;
    return m_state;
}

std::string HeadReader::take() {
    std::string bytes = std::move(m_bytes);
    m_bytes.clear();
    m_lineStart = 0;
    m_lines = 0;
    m_state = State::Incomplete;
    return bytes;
}

HeadReader::State HeadReader::restart(std::string bytes) {
    take();
    m_bytes = std::move(bytes);
    return scan();
}

} // namespace fleet
