#pragma once

#include "platform/ui/Geometry.h"

#include <string>

namespace platform {

// A font of the system family by point size. Text is measured with fixed metrics (an average
// glyph width and a line height proportional to the size), so that layouts are the same on
// every machine.
struct Font {
    double pointSize = 17.0;
    bool bold = false;

    static Font systemFontOfSize(double size) { return {size, false}; }
    static Font boldSystemFontOfSize(double size) { return {size, true}; }

    double lineHeight() const;
    // Size of the text laid out in lines no wider than maxWidth (words wrap, line breaks kept);
    // numberOfLines 0 means as many lines as needed.
    Size sizeOfText(const std::string& text, double maxWidth, int numberOfLines = 0) const;

    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace platform
