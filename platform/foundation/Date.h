#pragma once

#include <compare>
#include <optional>
#include <string>

namespace platform {

// A moment in time, as seconds since 1970-01-01 00:00:00 UTC.
class Date {
public:
    // The platform clock's wall time.
    static Date now();

    Date() = default;
    explicit Date(double secondsSince1970) : m_seconds(secondsSince1970) {}

    double timeIntervalSince1970() const { return m_seconds; }
    Date dateByAddingTimeInterval(double seconds) const { return Date(m_seconds + seconds); }

    auto operator<=>(const Date&) const = default;

private:
    double m_seconds = 0.0;
};

// Turns dates into texts and back by a pattern of fields (yyyy year, MM month, dd day, HH hour,
// mm minute, ss second; other characters stand for themselves), in the device's time zone.
class DateFormatter {
public:
    DateFormatter() = default;
    explicit DateFormatter(std::string dateFormat) : m_dateFormat(std::move(dateFormat)) {}

    const std::string& dateFormat() const { return m_dateFormat; }
    void setDateFormat(std::string dateFormat) { m_dateFormat = std::move(dateFormat); }

    std::string stringFromDate(const Date& date) const;
    // Nothing when the text does not match the pattern or names no real day or time.
    std::optional<Date> dateFromString(const std::string& text) const;

private:
    std::string m_dateFormat = "yyyy-MM-dd";
};

// The number of days of a month (1 to 12) of a year of the Gregorian calendar.
int daysInMonth(int year, int month);

} // namespace platform
