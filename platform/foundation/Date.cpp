/*
 * Formats and parses dates with a pattern language of six field letters (y, M, d, H, m, s) in the
 * process's local time zone. tokenize splits a pattern into field runs and literal text;
 * stringFromDate prints each field zero-padded to its run length, and dateFromString walks the
 * same tokens over the text, checks the ranges and lets mktime turn the local fields into seconds
 * since the epoch. Date::now reads the installed clock, so a manual clock fixes it in tests.
 */
#include "platform/foundation/Date.h"

#include "platform/foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace platform {

namespace {

// One piece of a pattern: a field letter with its count, or a literal text (letter 0).
struct Token {
    char letter = 0;
    size_t count = 0;
    std::string literal;
};

bool isField(char c) {
    return c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'm' || c == 's';
}

// A run of one field letter becomes one token with its length, and any other characters between
// fields gather into one literal: "yyyy-MM-dd" gives y×4, "-", M×2, "-", d×2. There is no quoting,
// so every other letter is literal.
std::vector<Token> tokenize(const std::string& pattern) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size();) {
        if (isField(pattern[i])) {
            size_t j = i;
            while (j < pattern.size() && pattern[j] == pattern[i])
                ++j;
            tokens.push_back(Token{pattern[i], j - i, {}});
            i = j;
        } else {
            if (tokens.empty() || tokens.back().letter != 0)
                tokens.push_back(Token{});
            tokens.back().literal.push_back(pattern[i++]);
        }
    }
    return tokens;
}

} // namespace

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian leap years: 2024 and 2000 have a 29-day February, 1900 does not. month must be 1
    // to 12.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

Date Date::now() {
    return Date(Clock::current().wallTime());
}

std::string DateFormatter::stringFromDate(const Date& date) const {
    // floor rather than truncation, so a time half a second before the epoch counts as second -1.
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    std::string text;
    for (const auto& token : tokenize(m_dateFormat)) {
        int value = 0;
        switch (token.letter) {
        case 0:
            text += token.literal;
            continue;
        case 'y':
            value = local.tm_year + 1900;
            break;
        case 'M':
            value = local.tm_mon + 1;
            break;
        case 'd':
            value = local.tm_mday;
            break;
        case 'H':
            value = local.tm_hour;
            break;
        case 'm':
            value = local.tm_min;
            break;
        case 's':
            value = local.tm_sec;
            break;
        }
        // yy keeps the last two digits (2026 gives 26); other counts set only a minimum width, so
        // M for December still prints 12.
        if (token.letter == 'y' && token.count == 2)
            value %= 100;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%0*d", static_cast<int>(token.count), value);
        text += buffer;
    }
    return text;
}

std::optional<Date> DateFormatter::dateFromString(const std::string& text) const {
    // Fields the pattern lacks keep these defaults, so a pattern of HH:mm alone gives that time on
    // 1 January 1970.
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    for (const auto& token : tokenize(m_dateFormat)) {
        if (token.letter == 0) {
            if (text.compare(at, token.literal.size(), token.literal) != 0)
                return std::nullopt;
            at += token.literal.size();
            continue;
        }
        // Like the platform, a field also reads fewer digits than the pattern shows ("2026-1-5").
        const size_t most = token.letter == 'y' ? std::max<size_t>(token.count, 4) : 2;
        size_t digits = 0;
        int value = 0;
        while (digits < most && at + digits < text.size() && text[at + digits] >= '0' &&
               text[at + digits] <= '9')
            value = value * 10 + (text[at + digits++] - '0');
        if (digits == 0)
            return std::nullopt;
        at += digits;
        switch (token.letter) {
        case 'y':
            year = value;
            break;
        case 'M':
            month = value;
            break;
        case 'd':
            day = value;
            break;
        case 'H':
            hour = value;
            break;
        case 'm':
            minute = value;
            break;
        case 's':
            second = value;
            break;
        }
    }
    // The whole text must be used up, and the day is checked against its month, so 2023-02-29
    // fails while 2024-02-29 passes.
    if (at != text.size() || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether summer time applies at that local moment.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    return Date(static_cast<double>(seconds));
}

} // namespace platform
