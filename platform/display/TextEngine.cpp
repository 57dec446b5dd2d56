/*
 * Measures and paints plain and markup text with Pango on cairo for the views and web pages. One
 * shared engine holds a font map and three contexts made from it: an unhinted one for measuring,
 * an unhinted one and a pixel-fitted one for painting. Every public method takes m_mutex, and the
 * Locked helper and layout builders expect it held. Measuring and painting build their layouts
 * with the same makeLayout and line limit, so a measured size matches what is painted.
 * installTextMeasurement hands the engine to Font as its measurer.
 */
#include "platform/display/TextEngine.h"

#include "platform/display/WebPage.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

namespace {

// Pango lengths are in units of 1/PANGO_SCALE; dividing by this gives points.
constexpr double kUnit = PANGO_SCALE;

// Pango draws nothing sensible for bytes that are not UTF-8: such text is repaired first.
std::string validText(const std::string& text) {
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return text;
    // Invalid byte sequences are replaced; the result is owned by glib and freed with g_free.
    gchar* fixed = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string result(fixed);
    g_free(fixed);
    return result;
}

PangoFontDescription* describe(const Font& font) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, TextEngine::kFamily);
    pango_font_description_set_weight(description, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // The size is absolute, in Pango units, and never under one point.
    pango_font_description_set_absolute_size(description, std::max(1.0, font.pointSize) * kUnit);
    return description;
}

void setUnhinted(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72.0);
    // Glyph positions stay fractional, so widths measured here are what the unhinted painting
    // context draws.
    pango_context_set_round_glyph_positions(context, FALSE);
}

// Glyphs and their advances fitted to the device's pixels, as small text is set on screens.
void setPixelFitted(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72.0);
    pango_context_set_round_glyph_positions(context, TRUE);
}

bool truncates(LineBreakMode mode) {
    return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail ||
           mode == LineBreakMode::TruncateMiddle;
}

PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

// The lines that are shown: their number, the widest one's width and the bottom of the last one.
struct ShownLines {
    int count = 0;
    double width = 0.0;
    double bottom = 0.0;
};

// Counts lines until the limit; bottom ends as the bottom of the last line counted, and width is
// the widest of those lines.
ShownLines shownLines(PangoLayout* layout, int limit) {
    ShownLines shown;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        if (shown.count >= limit)
            break;
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        shown.width = std::max(shown.width, logical.width / kUnit);
        shown.bottom = (logical.y + logical.height) / kUnit;
        ++shown.count;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return shown;
}

// numberOfLines 0 means no count limit; a positive height then caps it at whole lines, at least
// one. Height 40 with 17-point lines gives floor(40.5 / 17) = 2.
int lineLimit(const TextStyle& style, double height, double lineHeight) {
    int limit = style.numberOfLines > 0 ? style.numberOfLines : std::numeric_limits<int>::max();
    if (height > 0.0 && lineHeight > 0.0)
        limit = std::min(limit, std::max(1, int(std::floor((height + 0.5) / lineHeight))));
    return limit;
}

} // namespace

TextEngine& TextEngine::shared() {
    static TextEngine engine;
    return engine;
}

TextEngine::TextEngine() {
    m_fontMap = pango_cairo_font_map_new();
    m_measureContext = pango_font_map_create_context(m_fontMap);
    m_paintContext = pango_font_map_create_context(m_fontMap);
    setUnhinted(m_measureContext);
    setUnhinted(m_paintContext);
    m_fittedPaintContext = pango_font_map_create_context(m_fontMap);
    setPixelFitted(m_fittedPaintContext);
}

TextEngine::~TextEngine() {
    g_object_unref(m_fittedPaintContext);
    g_object_unref(m_paintContext);
    g_object_unref(m_measureContext);
    g_object_unref(m_fontMap);
}

PangoLayout* TextEngine::makeLayout(PangoContext* context, const std::string& text, const TextStyle& style,
                                    double width, double height) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* description = describe(style.font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    const std::string valid = validText(text);
    pango_layout_set_text(layout, valid.data(), int(valid.size()));

    // A one-line text that neither wraps nor truncates gets no width, so it never breaks and paint
    // clips it to the rect.
    const bool oneLineClip = style.numberOfLines == 1 && !truncates(style.lineBreakMode) &&
                             style.lineBreakMode != LineBreakMode::WordWrap &&
                             style.lineBreakMode != LineBreakMode::CharWrap;
    if (width > 0.0 && !oneLineClip)
        pango_layout_set_width(layout, int(std::floor(width * kUnit)));
    // Words are wrapped, and a word longer than the width is broken between characters.
    pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR
                                                                                 : PANGO_WRAP_WORD_CHAR);
    if (truncates(style.lineBreakMode) && width > 0.0) {
        pango_layout_set_ellipsize(layout, ellipsizeMode(style.lineBreakMode));
        const double line = lineHeightLocked(style.font);
        const int limit = lineLimit(style, height, line);
        // The height is set half a line past the limit so Pango ellipsizes the last shown line;
        // one-line texts get no height.
        if (limit != std::numeric_limits<int>::max() && style.numberOfLines != 1)
            pango_layout_set_height(layout, int((double(limit) + 0.5) * line * kUnit));
    }
    switch (style.alignment) {
    case TextAlignment::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    case TextAlignment::Justified:
        pango_layout_set_justify(layout, TRUE);
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    default:
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    }
    return layout;
}

double TextEngine::lineHeight(const Font& font) {
    std::lock_guard lock(m_mutex);
    return lineHeightLocked(font);
}

// Caches by point size and boldness the logical height of "Ag" in the measuring context; m_mutex
// must be held.
double TextEngine::lineHeightLocked(const Font& font) {
    const auto key = std::make_pair(font.pointSize, font.bold);
    if (auto it = m_lineHeights.find(key); it != m_lineHeights.end())
        return it->second;
    PangoLayout* layout = pango_layout_new(m_measureContext);
    PangoFontDescription* description = describe(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(layout, "Ag", -1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    const double height = logical.height / kUnit;
    m_lineHeights.emplace(key, height);
    return height;
}

// Measured with no height, so only numberOfLines limits the lines; the width is capped at maxWidth
// when one is given.
Size TextEngine::sizeOfText(const std::string& text, const TextStyle& style, double maxWidth) {
    std::lock_guard lock(m_mutex);
    const double line = lineHeightLocked(style.font);
    PangoLayout* layout = makeLayout(m_measureContext, text, style, maxWidth, 0.0);
    const ShownLines shown = shownLines(layout, lineLimit(style, 0.0, line));
    g_object_unref(layout);
    double width = shown.width;
    if (maxWidth > 0.0)
        width = std::min(width, maxWidth);
    // Rounded up, but a hair over a whole point is pango's rounding, not a point more.
    return {std::ceil(width - 1e-3), std::ceil(std::max(shown.bottom, line) - 1e-3)};
}

void TextEngine::paint(cairo_t* cr, const std::string& text, const TextStyle& style, const Rect& rect,
                       const Color& color) {
    // Nothing to draw returns before the lock is taken.
    if (text.empty() || color.alpha <= 0.0)
        return;
    std::lock_guard lock(m_mutex);
    const double line = lineHeightLocked(style.font);
    PangoContext* context = style.pixelFitted ? m_fittedPaintContext : m_paintContext;
    // The context takes cr's transform and surface, so the layout is set for the device being
    // painted.
    pango_cairo_update_context(cr, context);
    PangoLayout* layout = makeLayout(context, text, style, rect.width(), rect.height());
    const int limit = lineLimit(style, rect.height(), line);
    const ShownLines shown = shownLines(layout, limit);
    cairo_save(cr);
    // Clipped when more lines exist than are shown, or when the layout has no width and may run
    // past the rect.
    const bool clipped =
        pango_layout_get_line_count(layout) > shown.count || pango_layout_get_width(layout) < 0;
    // The shown lines are centred vertically: a rect 44 tall holding 17 points of text starts 13.5
    // below its top.
    const double top = rect.minY() + (rect.height() - shown.bottom) / 2.0;
    if (clipped) {
        cairo_rectangle(cr, rect.minX(), top, rect.width(), shown.bottom);
        cairo_clip(cr);
    }
    double left = rect.minX();
    // Pango's alignment needs a layout width, so a layout without one is aligned by hand from the
    // shown width.
    if (pango_layout_get_width(layout) < 0) {
        // A text set without a width is aligned here.
        if (style.alignment == TextAlignment::Center)
            left += (rect.width() - shown.width) / 2.0;
        else if (style.alignment == TextAlignment::Right)
            left += rect.width() - shown.width;
    }
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, left, top);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

PangoLayout* TextEngine::makeMarkupLayout(PangoContext* context, const std::string& markup, double width,
                                          double lineSpacingFactor) {
    PangoLayout* layout = pango_layout_new(context);
    // Markup starts from a 14-point system font, which its own tags may override; the width is at
    // least one point.
    PangoFontDescription* description = describe(Font::systemFontOfSize(14.0));
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    pango_layout_set_markup(layout, markup.data(), int(markup.size()));
    pango_layout_set_width(layout, int(std::max(1.0, width) * kUnit));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_line_spacing(layout, float(lineSpacingFactor));
    return layout;
}

double TextEngine::paintMarkup(cairo_t* cr, const std::string& markup, double width, Point origin,
                               const Color& color, double lineSpacingFactor) {
    std::lock_guard lock(m_mutex);
    PangoLayout* layout = makePaintedMarkupLayout(markup, width, lineSpacingFactor);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, origin.x, origin.y);
    pango_cairo_show_layout(cr, layout);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    // The bottom of the laid-out text, measured from the origin, is returned.
    return (logical.y + logical.height) / kUnit;
}

// Pages are laid out for one point to one pixel and drawn scaled: pango spaces their lines by a
// factor of the device's pixels, so set at the painting scale a page came out shorter on a sharper
// screen than measured, and a scroll to its measured end showed nothing.
PangoLayout* TextEngine::makePaintedMarkupLayout(const std::string& markup, double width,
                                                 double lineSpacingFactor) {
    // An unscaled 1×1 surface sets the context to one point per pixel, whatever the caller's
    // scale.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    pango_cairo_update_context(cr, m_paintContext);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return makeMarkupLayout(m_paintContext, markup, width, lineSpacingFactor);
}

double TextEngine::markupHeight(const std::string& markup, double width, double lineSpacingFactor) {
    std::lock_guard lock(m_mutex);
    PangoLayout* layout = makePaintedMarkupLayout(markup, width, lineSpacingFactor);
    // To the end of the last line that shows text: empty lines after it paint nothing.
    int bottom = 0;
    PangoLayoutIter* lines = pango_layout_get_iter(layout);
    do {
        // A line of zero bytes shows nothing and does not extend the height; markup with no text
        // gives 0.
        if (pango_layout_iter_get_line_readonly(lines)->length > 0) {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(lines, nullptr, &logical);
            bottom = std::max(bottom, logical.y + logical.height);
        }
    } while (pango_layout_iter_next_line(lines));
    pango_layout_iter_free(lines);
    g_object_unref(layout);
    return bottom / kUnit;
}

int TextEngine::markupIndexAtPoint(const std::string& markup, double width, double lineSpacingFactor,
                                   Point point) {
    std::lock_guard lock(m_mutex);
    PangoLayout* layout = makePaintedMarkupLayout(markup, width, lineSpacingFactor);
    int index = -1;
    int trailing = 0;
    // The index is a byte offset into the laid-out text, the markup without its tags; a point
    // outside the text gives -1 and the trailing flag is not used.
    const bool inside =
        pango_layout_xy_to_index(layout, int(point.x * kUnit), int(point.y * kUnit), &index, &trailing);
    g_object_unref(layout);
    return inside ? index : -1;
}

namespace {

// The font measurer of layout, over the engine.
class EngineMeasurer : public TextMeasurer {
public:
    double lineHeight(const Font& font) const override { return TextEngine::shared().lineHeight(font); }
    Size sizeOfText(const Font& font, const std::string& text, double maxWidth,
                    int numberOfLines) const override {
        TextStyle style;
        style.font = font;
        style.numberOfLines = numberOfLines;
        // Layout measures one-line texts as truncated at the tail and all others as word-wrapped.
        style.lineBreakMode = numberOfLines == 1 ? LineBreakMode::TruncateTail : LineBreakMode::WordWrap;
        return TextEngine::shared().sizeOfText(text, style, maxWidth);
    }
};

} // namespace

// Called by startSnapshots so text is measured with the engine that paints it, pages included.
void installTextMeasurement() {
    Font::setTextMeasurer(std::make_shared<EngineMeasurer>());
    installWebPageMeasurement();
}

} // namespace platform
