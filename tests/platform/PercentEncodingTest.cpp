/*
 * Checks percentDecode in its default mode and in PlusDecoding::AsSpace, as well as hexDigitValue.
 * A % followed by two hex digits in either case becomes that byte, and any other % stays as text.
 * Encoding then decoding all 256 byte values must return the input unchanged.
 */
#include "platform/foundation/PercentEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace platform;

// A % that does not start a valid escape stays, and scanning resumes at the next character. In
// "%%41", the first % stays and %41 becomes A, giving "%A"; "%4%41" likewise gives "%4A". Only
// AsSpace turns '+' into a space, and an escaped %2B stays '+' in both modes.
TEST(PercentDecoding, decodesEscapesAndLeavesWhatIsNotOne) {
    struct Case {
        const char* text;
        std::string keep;
        std::string asSpace;
    };
    const Case cases[] = {
        {"a%20b", "a b", "a b"},
        {"%41%62", "Ab", "Ab"},
        {"%c3%A9t%C3%a9", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"100%", "100%", "100%"},
        {"%4", "%4", "%4"},
        {"%zz%4g", "%zz%4g", "%zz%4g"},
        {"%%41", "%A", "%A"},
        {"%4%41", "%4A", "%4A"},
        {"a+b%2Bc", "a+b+c", "a b+c"},
        {"%00x", std::string("\0x", 2), std::string("\0x", 2)},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecode(c.text), c.keep);
        EXPECT_EQ(percentDecode(c.text, PlusDecoding::AsSpace), c.asSpace);
    }
}

TEST(PercentDecoding, undoesTheEncoderForEveryByte) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every.push_back(static_cast<char>(byte));
    // The encoder escapes every byte outside the unreserved set, so the decoder must map each
    // escape back, NUL and bytes above 0x7F included.
    EXPECT_EQ(percentDecode(percentEncode(every)), every);
    // The encoder writes '+' as %2B, so even the AsSpace decoder gives back a plus and not a
    // space.
    EXPECT_EQ(percentDecode(percentEncode("a b+c"), PlusDecoding::AsSpace), "a b+c");
}

// Only 0-9, a-f and A-F count as hex digits. Their ASCII neighbours '/', ':', '@', 'G' and 'g' are
// rejected, and so are NUL and bytes above 0x7F.
TEST(PercentDecoding, hexDigitsInEitherCase) {
    struct Case {
        char c;
        std::optional<int> value;
    };
    const Case cases[] = {{'0', 0},
                          {'9', 9},
                          {'a', 10},
                          {'F', 15},
                          {'f', 15},
                          {'g', std::nullopt},
                          {'G', std::nullopt},
                          {'/', std::nullopt},
                          {':', std::nullopt},
                          {'@', std::nullopt},
                          {'\0', std::nullopt},
                          {'\xC3', std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(hexDigitValue(c.c), c.value);
    }
}
