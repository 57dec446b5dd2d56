/*
 * Checks the parsing of days and moments and the command line that builds FleetSettings.
 * CalendarDay must accept only real days written with a four-digit year, and must round-trip them
 * through text and through day numbers, with day 0 at the Unix epoch. LocalMoment accepts either a
 * T or a space and can print both forms. CommandLine::parse must give the run command's defaults
 * when there are no arguments and read options as both --name value and --name=value. It must
 * reject malformed or out-of-range values with a non-empty error and no settings.
 */
#include "fleet-service/Calendar.h"
#include "fleet-service/FleetSettings.h"

#include <gtest/gtest.h>

using fleet::CalendarDay;
using fleet::CommandLine;
using fleet::LocalMoment;

TEST(FleetCalendar, daysAreReadStrictly) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Leap years follow the Gregorian rule: a year divisible by 400 is leap, one divisible by 100
    // but not by 400 is not. Zero months or days, unpadded fields, other separators, trailing
    // blanks, a sign and year zero are all refused.
    const Case cases[] = {{"2026-12-14", true},  {"2024-02-29", true},  {"2000-02-29", true},
                          {"2026-02-29", false}, {"1900-02-29", false}, {"2026-04-31", false},
                          {"2026-00-10", false}, {"2026-12-00", false}, {"2026-1-14", false},
                          {"14-12-2026", false}, {"2026/12/14", false}, {"2026-12-14 ", false},
                          {"", false},           {"+026-12-14", false}, {"0000-01-01", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto day = CalendarDay::parse(c.text);
        EXPECT_EQ(day.has_value(), c.valid);
        if (day) {
            // A valid day prints back exactly as it was read.
            EXPECT_EQ(day->text(), c.text);
        }
    }
}

TEST(FleetCalendar, dayNumbersAndWeekdaysAgreeWithTheCalendar) {
    EXPECT_EQ((CalendarDay{1970, 1, 1}.dayNumber()), 0);
    // Weekdays count from Monday as 0, so the day before is 6.
    EXPECT_EQ((CalendarDay{2026, 12, 14}.weekday()), 0); // a Monday
    EXPECT_EQ((CalendarDay{2026, 12, 13}.weekday()), 6);
    // Every seventh day, from before the epoch to decades after it, must survive the round trip.
    for (int64_t n = -800; n < 30000; n += 7)
        EXPECT_EQ(CalendarDay::fromDayNumber(n).dayNumber(), n);
    // One day after the 28th of a leap February lands on the 29th.
    EXPECT_EQ(CalendarDay::fromDayNumber(CalendarDay{2024, 2, 28}.dayNumber() + 1).text(), "2024-02-29");
}

TEST(FleetCalendar, momentsAreReadWithATOrASpace) {
    // text() always uses a space and isoText() always uses a T, whichever one the input used.
    EXPECT_EQ(LocalMoment::parse("2026-12-14T10:00:05")->text(), "2026-12-14 10:00:05");
    EXPECT_EQ(LocalMoment::parse("2026-12-14 23:59:59")->isoText(), "2026-12-14T23:59:59");
    // Hours run to 23 and minutes to 59, and the seconds may not be left out.
    for (const char* bad : {"2026-12-14T24:00:00", "2026-12-14T10:60:00", "2026-12-14", "2026-12-14T10:00"})
        EXPECT_FALSE(LocalMoment::parse(bad)) << bad;
}

TEST(FleetCommandLine, defaultsServeTheRunCommand) {
    const auto line = CommandLine::parse({});
    ASSERT_TRUE(line.settings);
    EXPECT_EQ(line.settings->host, "127.0.0.1");
    EXPECT_EQ(line.settings->port, 8470);
    EXPECT_EQ(line.settings->userName, "demo");
    EXPECT_EQ(line.settings->password, "demo");
    EXPECT_EQ(line.settings->vehicleCount, 45);
    EXPECT_FALSE(line.settings->now);
    EXPECT_TRUE(line.settings->admin);
    // Short enough that idle and slow clients let go soon, long enough for a client polling every
    // few seconds to keep its connection, and a backlog for hundreds of clients arriving at once.
    EXPECT_EQ(line.settings->keepAliveIdle, std::chrono::seconds(5));
    EXPECT_EQ(line.settings->headerDeadline, std::chrono::seconds(10));
    EXPECT_EQ(line.settings->requestsPerConnection, 100);
    EXPECT_EQ(line.settings->backlog, 1024);
    EXPECT_EQ(line.settings->headerBytes, 16384u);
    EXPECT_EQ(line.settings->headerLines, 100u);
}

TEST(FleetCommandLine, connectionLimitsAreRead) {
    const auto line = CommandLine::parse(
        {"--keep-alive", "2", "--header-deadline=3", "--requests-per-connection", "7", "--backlog=64"});
    ASSERT_TRUE(line.settings) << line.error;
    EXPECT_EQ(line.settings->keepAliveIdle, std::chrono::seconds(2));
    EXPECT_EQ(line.settings->headerDeadline, std::chrono::seconds(3));
    EXPECT_EQ(line.settings->requestsPerConnection, 7);
    EXPECT_EQ(line.settings->backlog, 64);
}

TEST(FleetCommandLine, optionsAreReadInBothForms) {
    const auto line =
        CommandLine::parse({"--port=0", "--user", "anna", "--password=x y", "--vehicles", "3", "--seed=77",
                            "--now", "2026-12-14T10:00:00", "--no-admin", "--quiet"});
    ASSERT_TRUE(line.settings) << line.error;
    EXPECT_EQ(line.settings->port, 0);
    EXPECT_EQ(line.settings->userName, "anna");
    EXPECT_EQ(line.settings->password, "x y");
    EXPECT_EQ(line.settings->vehicleCount, 3);
    EXPECT_EQ(line.settings->seed, 77u);
    EXPECT_EQ(line.settings->now->isoText(), "2026-12-14T10:00:00");
    EXPECT_FALSE(line.settings->admin);
    // --quiet turns request logging off.
    EXPECT_FALSE(line.settings->logRequests);
}

TEST(FleetCommandLine, badArgumentsAreNamed) {
    // Each case must fail on its own. They include a port over 65535, a header deadline of 301, a
    // backlog of 70000, trailing letters, a missing value, an empty user or password, a negative
    // count or seed, a value given to a flag, an unknown option, and zero for any limit.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "65536"},
        {"--port", "80a"},
        {"--port"},
        {"--vehicles", "-1"},
        {"--vehicles=1001"},
        {"--now", "tomorrow"},
        {"--password", ""},
        {"--user="},
        {"--seed", "-3"},
        {"--quiet=yes"},
        {"--colour", "red"},
        {"--keep-alive", "0"},
        {"--header-deadline", "0"},
        {"--header-deadline", "301"},
        {"--requests-per-connection", "0"},
        {"--backlog", "0"},
        {"--backlog", "70000"},
        {"--backlog"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        const auto line = CommandLine::parse(arguments);
        EXPECT_FALSE(line.settings);
        EXPECT_FALSE(line.error.empty());
    }
    // --help is not a failure: it is reported through the help flag.
    EXPECT_TRUE(CommandLine::parse({"--help"}).help);
}
