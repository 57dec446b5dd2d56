#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Label.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoLayout PangoLayout;

namespace platform {

// How a block of text is set: what a label, a field or a bar title asks of it.
struct TextStyle {
    Font font;
    TextAlignment alignment = TextAlignment::Left;
    // 0: as many lines as the text needs (and the height allows).
    int numberOfLines = 1;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    // Set on the device's pixels: glyphs fitted to whole pixels, so that a short title at a small
    // size reads evenly. Its painted width may differ from the measured one by a pixel or two, so
    // it suits texts centred in room to spare.
    bool pixelFitted = false;
};

// Text through pango with the DejaVu fonts, for measuring and for painting. Both set the text in
// the same way, without hinting, so a size measured for layout is the size painted at any scale.
// One engine for the process; its calls are serialised.
class TextEngine {
public:
    static TextEngine& shared();
    ~TextEngine();
    TextEngine(const TextEngine&) = delete;
    TextEngine& operator=(const TextEngine&) = delete;

    double lineHeight(const Font& font);
    // Size of the text set in the style no wider than maxWidth (0: no limit), rounded up to
    // whole points.
    Size sizeOfText(const std::string& text, const TextStyle& style, double maxWidth);
    // Paints the text set in the style into the rectangle (user space of cr): lines that do not
    // fit its height are left out (the last shown one truncated as the style says), the block is
    // centred vertically, and a one-line text that must be clipped is clipped to the rectangle.
    void paint(cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect,
               const Color& color);
    // Paints pango markup in lines no wider than the width, from the top left point; gives its
    // height. Used for web pages.
    double paintMarkup(cairo_t* cr, const std::string& markup, double width, Point origin, const Color& color,
                       double lineSpacingFactor);
    // The height of markup set no wider than the width.
    double markupHeight(const std::string& markup, double width, double lineSpacingFactor);
    // Index of the byte of the markup's text under the point (layout coordinates), or -1.
    int markupIndexAtPoint(const std::string& markup, double width, double lineSpacingFactor, Point point);

    // The family the system font maps to.
    static constexpr const char* kFamily = "DejaVu Sans";

private:
    TextEngine();
    double lineHeightLocked(const Font& font);
    PangoLayout* makeLayout(PangoContext* context, const std::string& text, const TextStyle& style,
                            double width, double height);
    PangoLayout* makeMarkupLayout(PangoContext* context, const std::string& markup, double width,
                                  double lineSpacingFactor);
    PangoLayout* makePaintedMarkupLayout(const std::string& markup, double width, double lineSpacingFactor);

    std::mutex m_mutex;
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_measureContext = nullptr;
    PangoContext* m_paintContext = nullptr;
    PangoContext* m_fittedPaintContext = nullptr;
    std::map<std::pair<double, bool>, double> m_lineHeights;
};

// Layout measures text as painting sets it: installs the engine as the font measurer.
void installTextMeasurement();

} // namespace platform
