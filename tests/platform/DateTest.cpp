/*
 * Checks Date against the injected manual clock, and DateFormatter's conversion between instants
 * and day strings in the device's local time zone. The TimeZone guard changes the TZ environment
 * variable for one scope, so the local zone that the formatter's results follow changes with it.
 * The tests then check formatting, round trips through parsing, and that parsing rejects anything
 * that is not a real day written in the pattern.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace platform;

namespace {

// Sets the device's time zone for one test and puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ now; without it, later local-time conversions may
        // not see the change.
        tzset();
    }
    ~TimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Left empty when TZ was unset, so the destructor unsets it again instead of leaving an empty
    // value behind.
    std::optional<std::string> m_old;
};

ManualClock& manualClock() {
    // The reference cast throws std::bad_cast unless the current clock is a ManualClock, so these
    // tests need a manual clock installed.
    return dynamic_cast<ManualClock&>(Clock::current());
}

} // namespace

TEST(Date, nowIsTheClocksWallTime) {
    manualClock().setWallTime(1797206400.0);
    EXPECT_EQ(Date::now().timeIntervalSince1970(), 1797206400.0);
    // Advancing the manual clock by 90 seconds moves the wall time by exactly that amount.
    manualClock().advance(90.0);
    EXPECT_EQ(Date::now().timeIntervalSince1970(), 1797206490.0);
    EXPECT_LT(Date(1.0), Date(2.0));
    EXPECT_EQ(Date(1.0).dateByAddingTimeInterval(86400.0), Date(86401.0));
}

TEST(DateFormatter, formatsTheDayInTheDevicesTimeZone) {
    const DateFormatter formatter;
    const Date midnightUtc(1797206400.0); // 2026-12-14 00:00:00 UTC
    struct Case {
        const char* zone;
        const char* day;
    };
    // POSIX TZ strings count hours west of UTC as positive. <-08>8 is eight hours behind, so
    // midnight UTC is 16:00 of the previous day there, while <+10>-10 is ten hours ahead and stays
    // on the same day.
    const Case cases[] = {
        {"UTC0", "2026-12-14"},
        {"<-08>8", "2026-12-13"},
        {"<+10>-10", "2026-12-14"},
        {"America/Los_Angeles", "2026-12-13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        TimeZone zone(c.zone);
        EXPECT_EQ(formatter.stringFromDate(midnightUtc), c.day);
        // Parsing gives the local midnight of that day, which formats to the same day.
        const auto parsed = formatter.dateFromString(c.day);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(formatter.stringFromDate(*parsed), c.day);
    }
    {
        // A day whose midnight does not exist (the clocks jump from 00:00 to 01:00) still reads.
        TimeZone saoPaulo("America/Sao_Paulo");
        const auto parsed = formatter.dateFromString("2018-11-04");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(formatter.stringFromDate(*parsed), "2018-11-04");
    }
    TimeZone utc("UTC0");
    EXPECT_EQ(formatter.stringFromDate(Date(0.0)), "1970-01-01");
    // Half a second before the epoch belongs to the previous day, so the conversion floors
    // negative times instead of truncating them toward zero.
    EXPECT_EQ(formatter.stringFromDate(Date(-0.5)), "1969-12-31");
    EXPECT_EQ(formatter.stringFromDate(Date(951782400.0)), "2000-02-29");
    // 3723 seconds is 1 h 2 min 3 s past midnight, which the custom pattern shows as 01:02:03.
    EXPECT_EQ(DateFormatter("dd.MM.yyyy HH:mm:ss").stringFromDate(Date(1797206400.0 + 3723.0)),
              "14.12.2026 01:02:03");
}

TEST(DateFormatter, dateFromStringAcceptsOnlyRealDaysOfThePattern) {
    TimeZone utc("UTC0");
    const DateFormatter formatter;
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Single-digit month and day parts are accepted. Impossible days all yield no date: February
    // 29 of a non-leap year, month 0 or 13, day 32, trailing text, other separators, missing
    // separators and a leading minus.
    const Case cases[] = {
        {"2026-12-14", 1797206400.0}, {"2000-02-29", 951782400.0},   {"2026-1-5", 1767571200.0},
        {"2026-02-29", std::nullopt}, {"2026-13-01", std::nullopt},  {"2026-00-10", std::nullopt},
        {"2026-12-32", std::nullopt}, {"2026-12-14x", std::nullopt}, {"2026/12/14", std::nullopt},
        {"", std::nullopt},           {"20261214", std::nullopt},    {"-2026-12-14", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = formatter.dateFromString(c.text);
        ASSERT_EQ(date.has_value(), c.seconds.has_value());
        if (date) {
            EXPECT_EQ(date->timeIntervalSince1970(), *c.seconds);
        }
    }
}
