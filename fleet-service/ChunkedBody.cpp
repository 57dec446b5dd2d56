/*
 * Checks an HTTP chunked body as it arrives: each scan is given the body from its first byte,
 * grown since the last call, and resumes at the stored offset and part. Parts run size line, data,
 * data end, then size again, until a zero size leads to trailer lines ended by an empty line. Too
 * much data or framing, overlong lines or control characters end the scan; a final state is
 * returned again unchanged.
 */
#include "fleet-service/ChunkedBody.h"

#include "fleet-service/HttpLine.h"
#include "platform/foundation/PercentEncoding.h"

namespace fleet {

namespace {

// A chunk-size line (with its extensions) or a trailer line.
constexpr size_t kMaxLine = 4096;
// Chunk-size lines, chunk ends and trailers in all: room for thousands of chunks.
constexpr size_t kMaxFraming = 65536;

} // namespace

ChunkedBody::ChunkedBody(uint64_t maxData) : m_maxData(maxData) {}

ChunkedBody::State ChunkedBody::scan(std::string_view body) {
    // Steps until the state changes or a step moves neither offset nor part, which means more
    // bytes are needed.
    while (m_state == State::Incomplete) {
        const size_t before = m_offset;
        const Part part = m_part;
        m_state = step(body);
        if (m_state == State::Incomplete && m_offset == before && m_part == part)
            break;
    }
    // What the body holds beyond the data read so far.
    if (m_state == State::Incomplete && m_offset - (m_data - m_left) > kMaxFraming)
        m_state = State::TooLarge;
    // m_data - m_left is the data consumed so far, so the check above compares the framing
    // consumed with kMaxFraming: for "5\r\nhello\r\n" it is 10 - 5 = 5.
    return m_state;
}

ChunkedBody::State ChunkedBody::step(std::string_view body) {
    switch (m_part) {
    case Part::Size:
    case Part::Trailer: {
        const size_t end = body.find("\r\n", m_offset);
        // Without a line end yet, more than kMaxLine bytes waiting is already malformed.
        if (end == std::string_view::npos)
            return body.size() - m_offset > kMaxLine ? State::Malformed : State::Incomplete;
        const std::string_view line = body.substr(m_offset, end - m_offset);
        if (line.size() > kMaxLine || hasControl(line))
            return State::Malformed;
        m_offset = end + 2;
        if (m_part == Part::Trailer)
            return line.empty() ? State::Complete : State::Incomplete;
        // Hexadecimal digits, then perhaps extensions after a semicolon, which mean nothing here.
        size_t digits = 0;
        uint64_t size = 0;
        while (digits < line.size()) {
            const auto digit = platform::hexDigitValue(line[digits]);
            if (!digit)
                break;
            // Checked before the next digit is added, so reading digits stops once the value has
            // passed maxData.
            if (size > m_maxData)
                return State::TooLarge;
            size = size * 16 + static_cast<uint64_t>(*digit);
            ++digits;
        }
        if (digits == 0)
            return State::Malformed;
        const std::string_view rest = line.substr(digits);
        const size_t extension = rest.find_first_not_of(" \t");
        if (extension != std::string_view::npos && rest[extension] != ';')
            return State::Malformed;
        // The running total m_data plus this chunk must not pass maxData.
        if (size > m_maxData - m_data)
            return State::TooLarge;
        m_data += size;
        m_left = size;
        // A zero size ends the data and switches to trailer lines.
        m_part = size == 0 ? Part::Trailer : Part::Data;
        return State::Incomplete;
    }
    case Part::Data: {
        // Takes what has arrived of the chunk, up to m_left; the rest waits for the next scan.
        const uint64_t available = body.size() - m_offset;
        const uint64_t taken = available < m_left ? available : m_left;
        m_offset += static_cast<size_t>(taken);
        m_left -= taken;
        if (m_left == 0)
            m_part = Part::DataEnd;
        return State::Incomplete;
    }
    case Part::DataEnd:
        if (body.size() - m_offset < 2)
            return State::Incomplete;
        if (body.substr(m_offset, 2) != "\r\n")
            return State::Malformed;
        m_offset += 2;
        m_part = Part::Size;
        return State::Incomplete;
    }
    return State::Malformed;
}

} // namespace fleet
