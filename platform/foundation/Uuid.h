#pragma once

#include <string>
#include <string_view>

namespace platform {

// A new random UUID (version 4) from the system's random source, in the platform's text form:
// upper-case hexadecimal in groups of 8-4-4-4-12 joined by hyphens.
std::string makeUuidString();

// Whether the text is a UUID in that form (upper case only).
bool isUuidString(std::string_view text);

} // namespace platform
