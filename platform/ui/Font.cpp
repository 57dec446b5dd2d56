/*
 * Measures text for layout, handing each query to the process-wide installed measurer when there
 * is one and otherwise to fixed metrics computed here. The fixed metrics count UTF-8 glyphs, give
 * each a width proportional to the point size, wrap words at spaces against maxWidth and keep each
 * explicit line break as its own line.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a two-byte "é" counts
// once.
size_t glyphCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// Empty lines are kept: "a\n" gives {"a", ""}, and an empty string gives one empty line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    lines.push_back(current);
    return lines;
}

// A function-local static holds the measurer; it is null until one is set.
std::shared_ptr<const TextMeasurer>& installedMeasurer() {
    static std::shared_ptr<const TextMeasurer> measurer;
    return measurer;
}

} // namespace

void Font::setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    installedMeasurer() = std::move(measurer);
}

std::shared_ptr<const TextMeasurer> Font::textMeasurer() {
    return installedMeasurer();
}

double Font::lineHeight() const {
    if (const auto& measurer = installedMeasurer())
        return measurer->lineHeight(*this);
    return estimatedLineHeight();
}

Size Font::sizeOfText(const std::string& text, double maxWidth, int numberOfLines) const {
    if (const auto& measurer = installedMeasurer())
        return measurer->sizeOfText(*this, text, maxWidth, numberOfLines);
    return estimatedSizeOfText(text, maxWidth, numberOfLines);
}

double Font::estimatedLineHeight() const {
    return std::ceil(pointSize * 1.2);
}

Size Font::estimatedSizeOfText(const std::string& text, double maxWidth, int numberOfLines) const {
    // At 20 points a glyph is 11 points wide, or 12 bold; each space between words costs one
    // glyph.
    const double glyphWidth = pointSize * (bold ? 0.6 : 0.55);
    std::vector<double> widths;
    for (const auto& paragraph : splitLines(text)) {
        double lineWidth = 0.0;
        bool lineHasWord = false;
        size_t start = 0;
        // The loop runs up to start == size, so an empty paragraph, or one ending in a space,
        // still takes a zero-width word.
        while (start <= paragraph.size()) {
            size_t end = paragraph.find(' ', start);
            if (end == std::string::npos)
                end = paragraph.size();
            const double word = glyphCount(paragraph.substr(start, end - start)) * glyphWidth;
            const double withSpace = lineHasWord ? lineWidth + glyphWidth + word : word;
            // A word wider than maxWidth on its own is not broken; it starts a line, and that
            // line's width is capped at maxWidth below.
            if (lineHasWord && maxWidth > 0.0 && withSpace > maxWidth) {
                widths.push_back(lineWidth);
                lineWidth = word;
            } else {
                lineWidth = withSpace;
            }
            lineHasWord = true;
            start = end + 1;
        }
        widths.push_back(lineWidth);
    }
    // Lines beyond numberOfLines are dropped before the width and height are taken.
    if (numberOfLines > 0 && widths.size() > size_t(numberOfLines))
        widths.resize(size_t(numberOfLines));
    double width = 0.0;
    for (double w : widths)
        width = std::max(width, maxWidth > 0.0 ? std::min(w, maxWidth) : w);
    // Example: "ab cd" at 20 points with maxWidth 50 gives 22 + 11 + 22 = 55 > 50, so two lines of
    // 22, and the result is 22 by 48.
    return {std::ceil(width), estimatedLineHeight() * double(widths.size())};
}

} // namespace platform
