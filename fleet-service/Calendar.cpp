/*
 * Parses and writes the service's fixed-width day and time texts, and converts days to and from a
 * count of days since the epoch day, from which the weekday follows. Parsing reads exact digit
 * counts at fixed positions and accepts only days that exist; a moment is a day plus seconds since
 * midnight.
 */
#include "fleet-service/Calendar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace fleet {

namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12; February gets 29 only in leap years, where a year divisible by 100 counts
// only if divisible by 400, so 1900 has 28 days and 2000 has 29.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads exactly `count` decimal digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t count) {
    // No sign or space is accepted: any non-digit in the span, or a span past the end, gives
    // nullopt.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<CalendarDay> CalendarDay::parse(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    if (!year || !month || !day || *year < 1 || *month < 1 || *month > 12 || *day < 1 ||
        *day > daysInMonth(*year, *month))
        return std::nullopt;
    return CalendarDay{*year, *month, *day};
}

// Civil-from-days and days-from-civil over the proleptic Gregorian calendar.
CalendarDay CalendarDay::fromDayNumber(int64_t days) {
    // Shifts the count so zero falls on a March 1 that starts a 400-year era of 146097 days;
    // counting months from March puts the leap day last in the year. Day 0: 719468 gives era 4,
    // dayOfEra 135080, yearOfEra 369, dayOfYear 306, mp 10, so day 1, month 1, year 369 + 1600 + 1
    // = 1970.
    days += 719468;
    // Floor division for negative counts, so days before an era's start land in the previous era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return CalendarDay{year, month, day};
}

int64_t CalendarDay::dayNumber() const {
    const int64_t y = year - (month <= 2 ? 1 : 0);
    // Inverse of fromDayNumber: years start in March, so January and February count in the year
    // before; the same floor division handles negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int CalendarDay::weekday() const {
    // 1970-01-01 was a Thursday.
    const int64_t shifted = (dayNumber() + 3) % 7;
    // shifted is 3 for day 0, Thursday with Monday as 0; day -4 gives -1, which this correction
    // makes 6, Sunday.
    return static_cast<int>(shifted < 0 ? shifted + 7 : shifted);
}

std::string CalendarDay::text() const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}

std::optional<LocalMoment> LocalMoment::parse(std::string_view text) {
    if (text.size() != 19 || (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto day = CalendarDay::parse(text.substr(0, 10));
    const auto hours = digits(text, 11, 2);
    const auto minutes = digits(text, 14, 2);
    const auto seconds = digits(text, 17, 2);
    if (!day || !hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59)
        return std::nullopt;
    return LocalMoment{*day, *hours * 3600 + *minutes * 60 + *seconds};
}

LocalMoment LocalMoment::fromSystemClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second, tm_sec 60, is clamped to 59 so the second of the day stays below 86400.
    return LocalMoment{CalendarDay{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                       local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59)};
}

std::string LocalMoment::text() const {
    return day.text() + " " + clockText(secondOfDay);
}

std::string LocalMoment::isoText() const {
    return day.text() + "T" + clockText(secondOfDay);
}

std::string clockText(int secondOfDay) {
    char buffer[16];
    // 3725 seconds gives 01:02:05.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", secondOfDay / 3600, secondOfDay / 60 % 60,
                  secondOfDay % 60);
    return buffer;
}

std::string durationText(int seconds) {
    // Negative spans print as 00:00:00; hours above 99 just widen the field, so 360000 gives
    // 100:00:00.
    if (seconds < 0)
        seconds = 0;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return buffer;
}

} // namespace fleet
