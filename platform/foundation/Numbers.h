#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Readers of numbers from text with the platform's exact rules: leading white space skipped,
// the longest leading decimal number (sign, point, exponent) read whatever the locale, 0 when
// the text does not begin with one.
double doubleValue(std::string_view text);
float floatValue(std::string_view text);

// Reads an unsigned 32-bit hexadecimal number from the start of the text: white space and line
// breaks skipped, optional 0x/0X, digits of either case up to the first non-digit; a value
// beyond 32 bits reads as 0xFFFFFFFF. Empty when no digit could be read.
std::optional<uint32_t> scanHexInt(std::string_view text);

// Number to text as the platform writes a number object: integers as their digits, other
// values in the shortest form that reads back to the same double ("12.5").
std::string numberToText(double value);
std::string numberToText(int64_t value);
std::string numberToText(uint64_t value);

} // namespace platform
