#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fleet {

// Where a request's head says its body ends, by the rules of HTTP/1.1 framing. A head whose framing
// is malformed or ambiguous (a header line without a colon, a Content-Length that is not a plain
// number, two lengths that differ, a length beside a transfer coding) is refused instead of guessed
// at: a guess that differs from the client's would read the rest of its body as a new request.
struct RequestFrame {
    enum class Body {
        // No body: neither a length nor a transfer coding.
        None,
        // `length` bytes.
        Length,
        // Chunked: ends at its last chunk and trailer.
        Chunked,
    };

    // The status of a refused head (400, 413, 501); 0 when the request is taken.
    int refusal = 0;
    Body body = Body::None;
    uint64_t length = 0;
    // Where the "Expect: 100-continue" line stands in the head (begin and end, with its line end),
    // when the client waits for a word before it sends its body; both 0 when it does not.
    size_t expectBegin = 0;
    size_t expectEnd = 0;

    bool expectsContinue() const { return expectEnd > expectBegin; }

    // Reads the head (request line, header lines and the blank line, each ended by CR LF). Bodies over
    // `maxBody` bytes are refused with 413.
    static RequestFrame ofHead(std::string_view head, uint64_t maxBody);
};

} // namespace fleet
