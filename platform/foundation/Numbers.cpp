/*
 * Reads numbers from text and writes them back. The decimal readers first cut the longest valid
 * prefix by hand, then pass only that prefix to the C library in the fixed C locale, so neither
 * trailing text nor the process locale changes the result.
 */
#include "platform/foundation/Numbers.h"

#include "platform/foundation/PercentEncoding.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace platform {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The longest prefix that forms a decimal number, after leading white space; empty if none.
std::string decimalPrefix(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        size_t j = i + 1;
        size_t fraction = 0;
        while (j < text.size() && isDigit(text[j]))
            ++j, ++fraction;
        // A point counts only with a digit on one side or the other: "5." and ".5" keep it, while
        // "." alone gives no number.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return {};
    // An exponent marker without digits is left out: "1e+" reads as "1", and " -12.5e3x" as
    // "-12.5e3".
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        size_t exponent = 0;
        while (j < text.size() && isDigit(text[j]))
            ++j, ++exponent;
        if (exponent > 0)
            i = j;
    }
    return std::string(text.substr(start, i - start));
}

locale_t cLocale() {
    // Made once and shared. Only the numeric category is C, so '.' is always the decimal point.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

} // namespace

double doubleValue(std::string_view text) {
    const std::string prefix = decimalPrefix(text);
    if (prefix.empty())
        return 0.0;
    return strtod_l(prefix.c_str(), nullptr, cLocale());
}

float floatValue(std::string_view text) {
    const std::string prefix = decimalPrefix(text);
    if (prefix.empty())
        return 0.0f;
    return strtof_l(prefix.c_str(), nullptr, cLocale());
}

std::optional<uint32_t> scanHexInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    // The prefix counts only when a digit follows it; "0x" alone reads as the digit 0.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigitValue(text[i + 2]))
        i += 2;
    uint64_t value = 0;
    bool overflow = false;
    size_t digits = 0;
    while (i < text.size()) {
        const auto digit = hexDigitValue(text[i]);
        if (!digit)
            break;
        value = value * 16 + static_cast<uint64_t>(*digit);
        // Before each step value is at most 0xFFFFFFFF, so the 64-bit arithmetic cannot wrap. Once
        // past the limit it restarts at 0, and the sticky flag makes, for example, "100000000"
        // read as 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0;
        }
        ++digits;
        ++i;
    }
    if (digits == 0)
        return std::nullopt;
    return overflow ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

std::string numberToText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Whole values under 1e15 go through int64 text, so -0.0 is written "0". Larger values and
    // fractions use the shortest round-trip form, so 1e20 becomes "1e+20".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return numberToText(static_cast<int64_t>(value));
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string numberToText(int64_t value) {
    return std::to_string(value);
}

std::string numberToText(uint64_t value) {
    return std::to_string(value);
}

} // namespace platform
