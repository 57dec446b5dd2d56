#include "platform/foundation/Numbers.h"
#include "platform/foundation/PercentEncoding.h"

#include <gtest/gtest.h>

using namespace platform;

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
    EXPECT_FLOAT_EQ(floatValue(" 8.1 (iPhone)"), 8.1f);
}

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

TEST(Numbers, numberToTextMatchesThePlatformsNumberText) {
    EXPECT_EQ(numberToText(45.0), "45");
    EXPECT_EQ(numberToText(12.5), "12.5");
    EXPECT_EQ(numberToText(-0.1), "-0.1");
    EXPECT_EQ(numberToText(int64_t{-9007199254740993}), "-9007199254740993");
}

TEST(PercentEncoding, onlyUnreservedCharactersStay) {
    EXPECT_EQ(percentEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(percentEncode("a b&c=d+e/f?g#h%"), "a%20b%26c%3Dd%2Be%2Ff%3Fg%23h%25");
    EXPECT_EQ(percentEncode("!*'();:@$,[]"), "%21%2A%27%28%29%3B%3A%40%24%2C%5B%5D");
    EXPECT_EQ(percentEncode("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(percentEncode(""), "");
}
