/*
 * Checks the text and number helpers against fixed tables of inputs. doubleValue and floatValue
 * read the longest leading decimal number after whitespace and give zero when no number is there.
 * scanHexInt returns an optional 32-bit value. numberToText formats doubles and 64-bit integers,
 * and percentEncode keeps only unreserved bytes. Each table loop wraps its check in SCOPED_TRACE,
 * so a failure names the input that caused it.
 */
#include "platform/foundation/Numbers.h"
#include "platform/foundation/PercentEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

using namespace platform;

// Reading stops where the number stops. In "1e3x" the exponent is complete, so the value is 1000.
// In "1e" the exponent has no digits, so only "1" counts. "1,5" stops at the comma and gives 1.
TEST(Numbers, doubleValueReadsTheLongestLeadingNumber) {
    struct Case { const char* text; double value; };
    const Case cases[] = {
        {"45.123", 45.123}, {"  -12.5abc", -12.5}, {"\n+3", 3.0}, {"abc", 0.0}, {"", 0.0},
        {".5", 0.5}, {"5.", 5.0}, {"1e3x", 1000.0}, {"1e", 1.0}, {"1,5", 1.0}, {"-", 0.0}, {".", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(doubleValue(c.text), c.value);
    }
    // The float read also stops at the space after "8.1". EXPECT_FLOAT_EQ is used because 8.1 has
    // no exact float value.
    EXPECT_FLOAT_EQ(floatValue(" 8.1 (iPhone)"), 8.1f);
}

// Leading whitespace and a "0x" prefix are skipped, and the read ends at the first character that
// is not a hex digit, so "ff00zzff" gives 0xff00. Nine significant digits, as in "123456789",
// overflow and saturate at 0xffffffff. Input with no hex digit at all gives nullopt, but "0xZ"
// gives 0.
TEST(Numbers, scanHexIntFollowsTheScannerRules) {
    struct Case { const char* text; std::optional<uint32_t> value; };
    const Case cases[] = {
        {"ff8800ff", 0xff8800ffu}, {" \n00ff0000", 0x00ff0000u}, {"0x12abff", 0x0012abffu},
        {"ff00zzff", 0xff00u}, {"123456789", 0xffffffffu}, {"01234567", 0x01234567u},
        {"zzz", std::nullopt}, {"", std::nullopt}, {"0xZ", 0u}, {"ABCD", 0xabcdu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scanHexInt(c.text), c.value);
    }
}

// Whole doubles print without ".0". -9007199254740993 lies beyond 2^53, where doubles skip odd
// integers, so every digit coming back shows the int64 overload never goes through a double.
TEST(Numbers, numberToTextMatchesThePlatformsNumberText) {
    EXPECT_EQ(numberToText(45.0), "45");
    EXPECT_EQ(numberToText(12.5), "12.5");
    EXPECT_EQ(numberToText(-0.1), "-0.1");
    EXPECT_EQ(numberToText(int64_t{-9007199254740993}), "-9007199254740993");
}

// Only ASCII letters, digits and -._~ pass through. Every other byte, each byte of a multi-byte
// sequence included, becomes % followed by two uppercase hex digits.
TEST(PercentEncoding, onlyUnreservedCharactersStay) {
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("a b&c=d+e/f?g#h%"), "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25");
    EXPECT_EQ(percentEncode("!*'();:@$,[]"), "%21%2A%27%28%29%3B%3A%40%24%2C%5B%5D");
    EXPECT_EQ(percentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(percentEncode(""), "");
}

// "0x1A" reads only the leading 0, and "1.2.3" ends at the second point. A second sign makes the
// whole text unreadable, so the result is 0. An exponent with no digits ("1e+") is dropped, and
// "nan" and "inf" are not accepted as numbers.
TEST(Numbers, doubleValueEdgeCases) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"0x1A", 0.0},
        {"1.2.3", 1.2},
        {"+-1", 0.0},
        {"--5", 0.0},
        {"1e+", 1.0},
        {"1E-2", 0.01},
        {"\t\r\n 3.25e-2x", 0.0325},
        {"nan", 0.0},
        {"inf", 0.0},
        {" .e5", 0.0},
        {"007", 7.0},
        {"-.5", -0.5},
        {"1 000", 1.0},
        {"52.520008", 52.520008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(doubleValue(c.text), c.value);
    }
    // -0.0 compares equal to 0.0, so only signbit can show that the sign was kept.
    EXPECT_TRUE(std::signbit(doubleValue("-0")));
    // Out-of-range magnitudes give infinity with the right sign, not zero and not the largest
    // finite double.
    EXPECT_EQ(doubleValue("1e5000"), HUGE_VAL);
    EXPECT_EQ(doubleValue("-1e5000"), -HUGE_VAL);
    // The view is five bytes long with a NUL in the middle. Reading stops at the NUL and gives 12,
    // not 1234.
    EXPECT_EQ(doubleValue(std::string_view("12\0"
                                           "34",
                                           5)),
              12.0);
}

TEST(Numbers, floatValueReadsSystemVersions) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {{"8.1", 8.1f}, {"7.1.2", 7.1f}, {"8.0", 8.0f},
                          {"10", 10.0f}, {"", 0.0f},      {"beta", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(floatValue(c.text), c.value);
    }
    // Comparing system versions works because the second point ends the number: "7.1.2" reads as
    // 7.1, which is below 8.
    EXPECT_LT(floatValue("7.1.2"), 8.0f);
    EXPECT_GE(floatValue("8.0"), 8.0f);
    // 1e39 is past the largest float, so the float read gives infinity even though the value fits
    // in a double.
    EXPECT_EQ(floatValue("1e39"), HUGE_VALF);
}

// Leading zeros do not count toward overflow: twelve digits ending in "ff" still give 0xff, while
// "ffffffffff00" saturates. The prefix may use an uppercase X, "0x" alone gives 0, and a sign or a
// bare "x" gives nullopt.
TEST(Numbers, scanHexIntEdgeCases) {
    struct Case {
        const char* text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"FFFFFFFF", 0xffffffffu},
        {"100000000", 0xffffffffu},
        {"0X1f", 0x1fu},
        {"0x", 0u},
        {"\t\n\r 0xff", 0xffu},
        {"-ff", std::nullopt},
        {"xff", std::nullopt},
        {"0000000000ff", 0xffu},
        {"ffffffffff00", 0xffffffffu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(scanHexInt(c.text), c.value);
    }
}

TEST(PercentEncoding, everyReservedControlAndNonAsciiByteIsEscaped) {
    struct Case {
        std::string text;
        const char* encoded;
    };
    const Case cases[] = {
        {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"<>\"{}|\\^` ", "%3C%3E%22%7B%7D%7C%5C%5E%60%20"},
        {std::string("a\0b\n\x7f", 5), "a%00b%0A%7F"},
        {"\xF0\x9F\x9A\x97", "%F0%9F%9A%97"}, // a car, four UTF-8 bytes
        {"p@ss w0rd~", "p%40ss%20w0rd~"},
    };
    for (const auto& c : cases) {
        // The trace shows the encoded form because the inputs hold NULs and control bytes that
        // print poorly.
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(percentEncode(c.text), c.encoded);
    }
}
