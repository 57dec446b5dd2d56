#include "fleet-service/RequestFrame.h"

#include "fleet-service/HttpLine.h"
#include "platform/net/URLRequest.h"

#include <string>
#include <vector>

namespace fleet {

namespace {

constexpr int kBadRequest = 400;
constexpr int kTooLarge = 413;
constexpr int kNotImplemented = 501;

bool isToken(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!platform::isTokenCharacter(c))
            return false;
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// "METHOD SP target SP HTTP/1.x", one space apart.
bool isRequestLine(std::string_view line) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos)
        return false;
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    // The line as a whole holds no control character; a tab is the one it may still hide.
    if (!isToken(method) || target.empty() || target.find('\t') != std::string_view::npos)
        return false;
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

} // namespace

RequestFrame RequestFrame::ofHead(std::string_view head, uint64_t maxBody) {
    RequestFrame frame;
    const auto refuse = [&frame](int status) {
        frame = RequestFrame{};
        frame.refusal = status;
        return frame;
    };

    std::vector<uint64_t> lengths;
    std::vector<std::string_view> codings;
    size_t lineStart = 0;
    bool requestLine = true;
    for (;;) {
        const size_t end = head.find("\r\n", lineStart);
        if (end == std::string_view::npos)
            return refuse(kBadRequest);
        const std::string_view line = head.substr(lineStart, end - lineStart);
        const size_t lineBegin = lineStart;
        lineStart = end + 2;
        // A line feed or carriage return alone inside a line ends no line for the client either.
        if (hasControl(line))
            return refuse(kBadRequest);
        if (requestLine) {
            if (!isRequestLine(line))
                return refuse(kBadRequest);
            requestLine = false;
            continue;
        }
        if (line.empty())
            break;
        // A line folded onto the one before, or a name with space before its colon, could be read
        // as two different fields by two readers.
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refuse(kBadRequest);
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "Content-Length")) {
            if (value.empty())
                return refuse(kBadRequest);
            // Digits only: no sign, no list. A number beyond 64 bits is still a number, only too large.
            uint64_t length = 0;
            for (char c : value) {
                if (c < '0' || c > '9')
                    return refuse(kBadRequest);
                const auto digit = static_cast<uint64_t>(c - '0');
                length = length > (UINT64_MAX - digit) / 10 ? UINT64_MAX : length * 10 + digit;
            }
            lengths.push_back(length);
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            size_t start = 0;
            for (;;) {
                const size_t comma = value.find(',', start);
                const std::string_view item = trimmed(value.substr(start, comma - start));
                if (!item.empty())
                    codings.push_back(item);
                if (comma == std::string_view::npos)
                    break;
                start = comma + 1;
            }
            if (codings.empty())
                return refuse(kBadRequest);
        } else if (equalsIgnoringCase(name, "Expect") && equalsIgnoringCase(value, "100-continue")) {
            frame.expectBegin = lineBegin;
            frame.expectEnd = lineStart;
        }
    }
    if (lineStart != head.size())
        return refuse(kBadRequest);

    if (!codings.empty()) {
        // Both a length and a coding: the two ends of the body that a client and a proxy may each
        // believe.
        if (!lengths.empty())
            return refuse(kBadRequest);
        // Without chunked last, the body's end cannot be known.
        if (!equalsIgnoringCase(codings.back(), "chunked"))
            return refuse(kBadRequest);
        for (size_t i = 0; i + 1 < codings.size(); ++i)
            if (equalsIgnoringCase(codings[i], "chunked"))
                return refuse(kBadRequest);
        if (codings.size() > 1)
            return refuse(kNotImplemented);
        frame.body = Body::Chunked;
        return frame;
    }
    if (!lengths.empty()) {
        for (uint64_t length : lengths)
            if (length != lengths.front())
                return refuse(kBadRequest);
        if (lengths.front() > maxBody)
            return refuse(kTooLarge);
        frame.length = lengths.front();
        frame.body = frame.length > 0 ? Body::Length : Body::None;
    }
    return frame;
}

} // namespace fleet
