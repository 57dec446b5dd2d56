/*
 * Converts text to and from percent-encoding byte by byte. Both directions share hexDigitValue's
 * ASCII digit rules.
 */
#include "platform/foundation/PercentEncoding.h"

namespace platform {

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    // Bytes are read as unsigned, so the bytes of multi-byte UTF-8 index kHex correctly: é (C3 A9)
    // becomes "%C3%A9". The reserve covers the worst case of three bytes out for each byte in.
    for (unsigned char c : text) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string percentDecode(std::string_view text, PlusDecoding plus) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            const auto high = hexDigitValue(text[i + 1]);
            const auto low = hexDigitValue(text[i + 2]);
            if (high && low) {
                out.push_back(static_cast<char>(*high * 16 + *low));
                i += 2;
                continue;
            }
        }
        // A '+' that came from "%2B" was already pushed above, so only a literal '+' can become a
        // blank: with AsSpace, "a%2Bb+" decodes as "a+b ".
        out.push_back(c == '+' && plus == PlusDecoding::AsSpace ? ' ' : c);
    }
    return out;
}

std::optional<int> hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

} // namespace platform
