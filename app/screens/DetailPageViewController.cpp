/*
 * Implements the tab selection bookkeeping and the hex colour parser of the vehicle page's tabs.
 * viewDidLoad clears the selection flag, tabSelected runs firstSelected only while the flag is
 * clear and then sets it, and clearTabSelected clears it again. The parser splits the text into
 * UTF-8 characters so it can measure the length in UTF-16 units, as the platform does, before
 * expanding the text and reading it as a number.
 */
#include "app/screens/DetailPageViewController.h"

#include "platform/foundation/Numbers.h"

#include <cstdint>

namespace {

// The length of a UTF-8 sequence that starts with this byte; a stray byte counts as one character.
size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// The characters of the text, each as its UTF-8 bytes.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> result;
    for (size_t at = 0; at < text.size();) {
        // The min keeps a sequence cut off at the end of the text from reaching past it.
        size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
        for (size_t i = 1; i < length; ++i)
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        result.push_back(text.substr(at, length));
        at += length;
    }
    return result;
}

// The text's length as the platform counts it: in UTF-16 units.
size_t utf16Length(const std::vector<std::string>& chars) {
    size_t length = 0;
    for (const auto& c : chars)
        length += c.size() == 4 ? 2 : 1;
    return length;
}

float component(uint32_t value, int shift) {
    // Takes the byte at the shift and scales it to 0..1, e.g. 0x80 gives 128/255, about 0.502.
    return float((value >> shift) & 0xFF) / 255.0f;
}

} // namespace

void DetailPageViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    m_wasSelected = false;
}

void DetailPageViewController::tabSelected() {
    if (!m_wasSelected)
        firstSelected();
    m_wasSelected = true;
}

void DetailPageViewController::clearTabSelected() {
    m_wasSelected = false;
}

platform::Color DetailPageViewController::colorFromHexString(const std::string& hexString) {
    std::string text;
    for (char c : hexString)
        if (c != '#')
            text += c;
    auto chars = characters(text);
    // For example "#abc" becomes "abc", then "aabbcc", which the next step turns into "aabbccff".
    if (utf16Length(chars) == 3) {
        text.clear();
        for (const auto& c : chars)
            text += c + c;
        chars = characters(text);
    }
    if (utf16Length(chars) == 6)
        text += "ff";
    const auto value = platform::scanHexInt(text);
    if (!value)
        return platform::Color::colorWithRed(0.0, 0.0, 0.0, 0.0);
    // The top byte is red and the lowest is alpha, so "ff0000ff" gives opaque red.
    return platform::Color::colorWithRed(component(*value, 24), component(*value, 16), component(*value, 8),
                                         component(*value, 0));
}
