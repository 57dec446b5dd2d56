#pragma once

#include <string>
#include <string_view>

namespace platform {

// Percent-encodes every byte of the UTF-8 text except A-Z a-z 0-9 - . _ ~ as %XX (upper-case).
std::string percentEncode(std::string_view text);

} // namespace platform
