#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fleet {

// A day of the calendar, as the service names days in its "yyyy-MM-dd" texts.
struct CalendarDay {
    int year = 1970;
    int month = 1;
    int day = 1;

    // Exactly four, two and two digits joined by "-", naming a day that exists.
    static std::optional<CalendarDay> parse(std::string_view text);
    // Days counted from 1970-01-01.
    static CalendarDay fromDayNumber(int64_t days);
    int64_t dayNumber() const;
    // 0 for Monday up to 6 for Sunday.
    int weekday() const;
    std::string text() const;

    auto operator<=>(const CalendarDay&) const = default;
};

// A moment of local wall time: a day and the seconds since its midnight.
struct LocalMoment {
    CalendarDay day;
    int secondOfDay = 0;

    // "yyyy-MM-ddTHH:mm:ss" or "yyyy-MM-dd HH:mm:ss".
    static std::optional<LocalMoment> parse(std::string_view text);
    // The machine's local time now.
    static LocalMoment fromSystemClock();
    // "yyyy-MM-dd HH:mm:ss", the service's way of writing a time.
    std::string text() const;
    // "yyyy-MM-ddTHH:mm:ss", the form the command line and the admin paths take.
    std::string isoText() const;

    auto operator<=>(const LocalMoment&) const = default;
};

// "HH:mm:ss" of a second of the day.
std::string clockText(int secondOfDay);
// "HH:MM:SS" of a span of seconds (hours may pass 23).
std::string durationText(int seconds);

} // namespace fleet
