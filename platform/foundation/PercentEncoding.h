#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Percent-encodes every byte of the UTF-8 text except A-Z a-z 0-9 - . _ ~ as %XX (upper-case).
std::string percentEncode(std::string_view text);

// How a decoder reads '+': as itself (paths, URLs) or as a blank (form fields and queries).
enum class PlusDecoding { Keep, AsSpace };

// Decodes every %XX (hex digits in either case) to its byte; a '%' without two hex digits after
// it stays as it is. The result is bytes, as sent: it may hold NUL bytes and invalid UTF-8, which
// callers that need a path or a text must refuse.
std::string percentDecode(std::string_view text, PlusDecoding plus = PlusDecoding::Keep);

// The value of one hexadecimal digit (0-9, a-f, A-F); nothing for another character.
std::optional<int> hexDigitValue(char c);

} // namespace platform
