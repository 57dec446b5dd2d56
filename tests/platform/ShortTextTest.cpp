#include "platform/foundation/ShortText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using platform::ShortText;

// Texts on both sides of the room the holder has inside, through every way a text comes in and
// goes out again.
TEST(ShortText, keepsEveryTextWhateverItsLength) {
    const std::string texts[] = {"",
                                 "Parking",
                                 std::string(ShortText::kInline, 'a'),
                                 std::string(ShortText::kInline + 1, 'b'),
                                 std::string(5000, 'c'),
                                 std::string("with\0inside", 11)};
    for (const auto& text : texts) {
        SCOPED_TRACE(text.size());
        const ShortText held(text);
        EXPECT_EQ(held.str(), text);
        EXPECT_EQ(held.size(), text.size());
        EXPECT_EQ(held.empty(), text.empty());

        ShortText copy(held);
        EXPECT_EQ(copy, held);
        ShortText moved(std::move(copy));
        EXPECT_EQ(moved.view(), text);

        ShortText assigned("something else entirely, and longer than the room inside");
        assigned = moved;
        EXPECT_EQ(std::string(assigned), text);
        assigned = std::move(moved);
        EXPECT_EQ(assigned.view(), text);
    }
}

// A text given a part of itself: the part is read before the old text goes, whether the old one
// lies inside or on the heap.
TEST(ShortText, takesAPartOfItself) {
    for (const std::string& text : {std::string("2015-03-02 08:00:00"), std::string(200, 'x') + "tail"}) {
        SCOPED_TRACE(text.size());
        ShortText held(text);
        held = held.view().substr(4);
        EXPECT_EQ(held.view(), text.substr(4));
        held = held.view().substr(held.size() - 4);
        EXPECT_EQ(held.view(), text.substr(text.size() - 4));
    }
}
