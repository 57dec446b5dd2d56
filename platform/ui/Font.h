#pragma once

#include "platform/ui/Geometry.h"

#include <memory>
#include <string>

namespace platform {

struct Font;

// Measures text for layout. A front end that paints text installs the measurer it paints with,
// so that layout and painting agree; the headless core measures with fixed metrics.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double lineHeight(const Font& font) const = 0;
    // Size of the text laid out in lines no wider than maxWidth (0: no limit; words wrap, line
    // breaks kept), at most numberOfLines lines (0: as many as needed); rounded up to whole points.
    virtual Size sizeOfText(const Font& font, const std::string& text, double maxWidth,
                            int numberOfLines) const = 0;
};

// A font of the system family by point size. Without an installed measurer text is measured with
// fixed metrics (an average glyph width and a line height proportional to the size), so that
// layouts are the same on every machine.
struct Font {
    double pointSize = 17.0;
    bool bold = false;

    static Font systemFontOfSize(double size) { return {size, false}; }
    static Font boldSystemFontOfSize(double size) { return {size, true}; }

    double lineHeight() const;
    // Size of the text laid out in lines no wider than maxWidth (words wrap, line breaks kept);
    // numberOfLines 0 means as many lines as needed.
    Size sizeOfText(const std::string& text, double maxWidth, int numberOfLines = 0) const;

    // The measurer of the whole process (main thread; installed before screens are made);
    // nothing goes back to the fixed metrics.
    static void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);
    static std::shared_ptr<const TextMeasurer> textMeasurer();

    // The fixed metrics, also what an installed measurer may fall back on.
    double estimatedLineHeight() const;
    Size estimatedSizeOfText(const std::string& text, double maxWidth, int numberOfLines = 0) const;

    friend bool operator==(const Font&, const Font&) = default;
};

} // namespace platform
