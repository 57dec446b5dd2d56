/*
 * Table-driven checks of the two parsers that decide where a request body ends. RequestFrame reads
 * a request head and either names the body framing (none, a fixed length or chunked) with its
 * length, or gives the HTTP status to refuse it with. ChunkedBody scans chunked bytes for the end
 * of the last chunk and its trailer. Each case gives the expected refusal or state and the length
 * or end offset that must come back. Chunked input is fed both whole and as growing prefixes, and
 * both ways must reach the same answer.
 */
#include "fleet-service/ChunkedBody.h"
#include "fleet-service/RequestFrame.h"

#include <gtest/gtest.h>

#include <string>

using fleet::ChunkedBody;
using fleet::RequestFrame;

namespace {

// Builds a whole head: a fixed request line and Host header, the given header lines, then the
// empty CRLF line that ends the head. For example, headWith("") yields only the request line, Host
// and the closing blank line.
std::string headWith(const std::string& lines) {
    return "POST /token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lines + "\r\n";
}

} // namespace

TEST(FleetRequestFrame, readsWhereTheBodyEndsOrRefusesAHeadThatCannotSay) {
    using Body = RequestFrame::Body;
    // refusal is 0 for an accepted head and otherwise the status the frame must refuse with, such
    // as 400, 413 or 501. body and length are compared only when refusal is 0.
    struct Case {
        const char* name;
        std::string head;
        int refusal;
        Body body;
        uint64_t length;
    };
    // A body cap of 1,000 bytes.
    const Case cases[] = {
        {"no body", headWith(""), 0, Body::None, 0},
        {"a length", headWith("Content-Length: 33\r\n"), 0, Body::Length, 33},
        {"a length of 0", headWith("Content-Length: 0\r\n"), 0, Body::None, 0},
        {"a length in lower case, spaced", headWith("content-length: \t 33 \r\n"), 0, Body::Length, 33},
        {"a length with leading zeros", headWith("Content-Length: 0033\r\n"), 0, Body::Length, 33},
        {"the same length twice", headWith("Content-Length: 33\r\nContent-Length: 33\r\n"), 0, Body::Length,
         33},
        {"the cap", headWith("Content-Length: 1000\r\n"), 0, Body::Length, 1000},
        {"chunked", headWith("Transfer-Encoding: chunked\r\n"), 0, Body::Chunked, 0},
        {"chunked in capitals", headWith("Transfer-Encoding: Chunked\r\n"), 0, Body::Chunked, 0},
        {"an empty value", headWith("X-Empty:\r\n"), 0, Body::None, 0},
        {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", 0, Body::None, 0},

        {"over the cap", headWith("Content-Length: 1001\r\n"), 413, Body::None, 0},
        {"beyond 64 bits", headWith("Content-Length: 99999999999999999999999\r\n"), 413, Body::None, 0},
        {"negative", headWith("Content-Length: -1\r\n"), 400, Body::None, 0},
        {"a sign", headWith("Content-Length: +5\r\n"), 400, Body::None, 0},
        {"digits and letters", headWith("Content-Length: 12abc\r\n"), 400, Body::None, 0},
        {"hexadecimal", headWith("Content-Length: 0x10\r\n"), 400, Body::None, 0},
        {"a space inside", headWith("Content-Length: 1 2\r\n"), 400, Body::None, 0},
        {"a list", headWith("Content-Length: 5, 5\r\n"), 400, Body::None, 0},
        {"an empty length", headWith("Content-Length:\r\n"), 400, Body::None, 0},
        {"two lengths that differ", headWith("Content-Length: 5\r\nContent-Length: 6\r\n"), 400, Body::None,
         0},
        {"a length and a coding", headWith("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"), 400,
         Body::None, 0},
        {"a coding without chunked", headWith("Transfer-Encoding: gzip\r\n"), 400, Body::None, 0},
        {"chunked not last", headWith("Transfer-Encoding: chunked, gzip\r\n"), 400, Body::None, 0},
        {"chunked twice", headWith("Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n"), 400,
         Body::None, 0},
        {"an empty coding", headWith("Transfer-Encoding: \r\n"), 400, Body::None, 0},
        {"another coding before chunked", headWith("Transfer-Encoding: gzip, chunked\r\n"), 501, Body::None,
         0},
        {"a line without a colon", headWith("X-No-Colon\r\n"), 400, Body::None, 0},
        {"a space before the colon", headWith("Content-Length : 5\r\n"), 400, Body::None, 0},
        {"an empty name", headWith(": 5\r\n"), 400, Body::None, 0},
        {"a folded line", headWith("X-A: 1\r\n 2\r\n"), 400, Body::None, 0},
        {"a bare line feed inside", headWith("X-A: 1\nContent-Length: 5\r\n"), 400, Body::None, 0},
        {"a bare carriage return inside", headWith("X-A: 1\rContent-Length: 5\r\n"), 400, Body::None, 0},
        {"a nul in a value", headWith(std::string("X-A: 1\0002\r\n", 10)), 400, Body::None, 0},
        {"a request line of two words", "GET /\r\nHost: 1\r\n\r\n", 400, Body::None, 0},
        {"a request line of four words", "GET / HTTP/1.1 x\r\nHost: 1\r\n\r\n", 400, Body::None, 0},
        {"another version", "GET / HTTP/2.0\r\nHost: 1\r\n\r\n", 400, Body::None, 0},
        {"an empty request line", "\r\n", 400, Body::None, 0},
    };
    // Every head is read with a body cap of 1000 bytes. A length of 1000 is accepted, while 1001
    // is refused with 413, the same as a length that overflows 64 bits.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto frame = RequestFrame::ofHead(c.head, 1000);
        EXPECT_EQ(frame.refusal, c.refusal);
        // A refused head has no framing to compare, so only accepted ones have their body and
        // length checked.
        if (c.refusal == 0) {
            EXPECT_EQ(frame.body, c.body);
            EXPECT_EQ(frame.length, c.length);
        }
    }
}

TEST(FleetRequestFrame, findsTheExpectationItAnswers) {
    // The value is in mixed case, so the match must ignore case.
    const std::string expect = "Expect: 100-Continue\r\n";
    const std::string head = headWith("Content-Length: 5\r\n" + expect);
    const auto frame = RequestFrame::ofHead(head, 1000);
    ASSERT_TRUE(frame.expectsContinue());
    // expectBegin and expectEnd bound the whole Expect line, its CRLF included, as this substring
    // must equal it.
    EXPECT_EQ(head.substr(frame.expectBegin, frame.expectEnd - frame.expectBegin), expect);
    // An Expect header with any other value does not count as asking for 100-continue.
    EXPECT_FALSE(RequestFrame::ofHead(headWith("Expect: something\r\n"), 1000).expectsContinue());
}

TEST(FleetChunkedBody, endsABodyAtItsLastChunkAndTrailer) {
    using State = ChunkedBody::State;
    // end is the offset just past the blank line that closes the trailer. It is compared only when
    // the state is Complete.
    struct Case {
        const char* name;
        std::string body;
        State state;
        size_t end;
    };
    // Ten bytes: "5", CRLF, five data bytes and CRLF. Adding "0\r\n\r\n" makes 15, the end
    // expected in the first case.
    const std::string hello = "5\r\nhello\r\n";
    // A data cap of 20 bytes.
    const Case cases[] = {
        {"one chunk", hello + "0\r\n\r\n", State::Complete, 15},
        {"and what follows", hello + "0\r\n\r\nGET / HTTP/1.1\r\n", State::Complete, 15},
        {"empty", "0\r\n\r\n", State::Complete, 5},
        {"upper-case digits and extensions", "A;x=1\r\n0123456789\r\n0 ; last\r\n\r\n", State::Complete, 31},
        {"a trailer", hello + "0\r\nX-Sum: 1\r\n\r\n", State::Complete, 25},
        {"the cap", "14\r\n" + std::string(20, 'a') + "\r\n0\r\n\r\n", State::Complete, 31},
        {"no last chunk yet", hello, State::Incomplete, 0},
        {"a chunk not yet whole", "5\r\nhel", State::Incomplete, 0},
        {"no trailer end yet", hello + "0\r\n", State::Incomplete, 0},
        {"over the cap", "15\r\n", State::TooLarge, 0},
        {"over the cap in two chunks", "a\r\n0123456789\r\nb\r\n", State::TooLarge, 0},
        {"a size beyond 64 bits", "10000000000000000000\r\n", State::TooLarge, 0},
        {"no size", "\r\nhello\r\n", State::Malformed, 0},
        {"a sign", "+5\r\nhello\r\n", State::Malformed, 0},
        {"hexadecimal prefix", "0x5\r\nhello\r\n", State::Malformed, 0},
        {"a size and a word", "5 five\r\nhello\r\n", State::Malformed, 0},
        {"data longer than its size", "5\r\nhello!\r\n0\r\n\r\n", State::Malformed, 0},
        {"a bare line feed", "5\nhello\r\n0\r\n\r\n", State::Malformed, 0},
        {"a size line that never ends", std::string(5000, '0'), State::Malformed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // whole sees each input in a single scan, with a data cap of 20 bytes.
        ChunkedBody whole(20);
        EXPECT_EQ(whole.scan(c.body), c.state);
        // Byte by byte, as a slow client sends it.
        ChunkedBody byByte(20);
        // Each scan is handed the whole prefix received so far, not just the new byte. The loop
        // stops as soon as the state leaves Incomplete.
        for (size_t i = 1; i <= c.body.size() && byByte.state() == State::Incomplete; ++i)
            byByte.scan(std::string_view(c.body).substr(0, i));
        // Both ways must agree, even for the size line of 5000 zeros, which must be refused as
        // Malformed although no line end ever arrives.
        EXPECT_EQ(byByte.state(), c.state);
        // For "the cap", hex 14 is 20 data bytes, so the end is 4 for the size line, plus 20, plus
        // 2 for CRLF, plus 5 for the last chunk: 31.
        if (c.state == State::Complete) {
            EXPECT_EQ(whole.end(), c.end);
            EXPECT_EQ(byByte.end(), c.end);
        }
    }
}

TEST(FleetChunkedBody, boundsTheBytesThatFrameTheData) {
    // One byte of data per chunk carries six of framing: a body of such chunks ends long before its
    // data would reach the cap.
    ChunkedBody body(1 << 20);
    // Each round appends one more one-byte chunk and rescans the whole buffer. Even 20000 chunks
    // carry only 20000 data bytes, about 2% of the cap, so TooLarge can come only from a bound on
    // the framing bytes.
    std::string bytes;
    for (int i = 0; i < 20000 && body.state() == ChunkedBody::State::Incomplete; ++i) {
        bytes += "1\r\na\r\n";
        body.scan(bytes);
    }
    EXPECT_EQ(body.state(), ChunkedBody::State::TooLarge);
}
