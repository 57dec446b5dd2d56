// Controls and text: labels, image views, text fields, buttons, activity indicators.
#include "platform/display/PaintContext.h"
#include "platform/display/PaintTools.h"
#include "platform/display/TextEngine.h"
#include "platform/display/ViewPainters.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

using namespace paint;

const Color kPlaceholder = Color::colorWithWhite(0.7, 1.0);
const Color kFieldBorder = Color::colorWithWhite(0.8, 1.0);
// The corner radius of a rounded field, used for its fill, its border and the outline its
// placement reports.
constexpr double kFieldCornerRadius = 5.0;

void paintLabel(PaintContext&, cairo_t* cr, const View& view) {
    const auto& label = static_cast<const Label&>(view);
    TextStyle style;
    style.font = label.font();
    style.alignment = label.textAlignment();
    style.numberOfLines = label.numberOfLines();
    style.lineBreakMode = label.lineBreakMode();
    // The shared text engine lays the text out within the bounds, with the label's own font,
    // alignment, line count and break mode.
    TextEngine::shared().paint(cr, label.text(), style, view.bounds(), label.textColor());
}

void paintImageView(PaintContext& context, cairo_t* cr, const View& view) {
    if (const auto& image = static_cast<const ImageView&>(view).image()) {
        const Color tint = tintOf(view);
        // The tint is passed only when takesTint accepts the image; otherwise the image keeps its
        // own colours.
        context.drawImage(cr, *image, view.bounds(), view.contentMode(),
                          takesTint(*image, false) ? &tint : nullptr);
    }
}

void paintTextField(PaintContext&, cairo_t* cr, const View& view) {
    const auto& field = static_cast<const TextField&>(view);
    const Rect b = field.bounds();
    const bool rounded = field.borderStyle() == TextBorderStyle::RoundedRect;
    const double radius = rounded ? kFieldCornerRadius : 0.0;
    // A rounded field with no background colour of its own gets a white fill inside its corners.
    if (rounded && !field.backgroundColor()) {
        setColor(cr, Color::whiteColor());
        roundedRect(cr, b, radius);
        cairo_fill(cr);
    }
    if (field.borderStyle() != TextBorderStyle::None) {
        setColor(cr, field.borderStyle() == TextBorderStyle::Line ? Color::blackColor() : kFieldBorder);
        cairo_set_line_width(cr, 1.0);
        // The path is inset half a point so the one-point line falls wholly inside the bounds
        // instead of straddling their edge.
        roundedRect(cr, b.insetBy(0.5, 0.5), radius);
        cairo_stroke(cr);
    }
    // The text keeps 7 points from each side whenever a border is drawn.
    const Rect textRect = b.insetBy(field.borderStyle() == TextBorderStyle::None ? 0.0 : 7.0, 0.0);
    std::string shown = field.text();
    if (field.isSecureTextEntry()) {
        size_t glyphs = 0;
        // Counting only bytes that are not UTF-8 continuation bytes counts characters, so a
        // two-byte character such as é gets one bullet, not two.
        for (unsigned char c : shown)
            if ((c & 0xC0) != 0x80)
                ++glyphs;
        shown.clear();
        for (size_t i = 0; i < glyphs; ++i)
            shown += "\xE2\x80\xA2"; // a bullet for each character typed
    }
    TextStyle style;
    style.font = field.font();
    style.alignment = field.textAlignment();
    style.lineBreakMode = LineBreakMode::Clip;
    auto& engine = TextEngine::shared();
    // An empty text is not measured and counts as zero width, which puts the caret at the start.
    const double textWidth = shown.empty() ? 0.0 : engine.sizeOfText(shown, style, 0.0).width;
    // While editing, a text wider than the field shows its end, where the caret is.
    Rect drawRect = textRect;
    if (field.isEditing() && textWidth > textRect.width()) {
        // A 300-point text in a 200-point text area starts 100 points left of it, so its end meets
        // the right edge; left alignment keeps it there.
        drawRect = {textRect.maxX() - textWidth, textRect.minY(), textWidth, textRect.height()};
        style.alignment = TextAlignment::Left;
    }
    cairo_save(cr);
    cairo_rectangle(cr, textRect.minX(), textRect.minY(), textRect.width(), textRect.height());
    // The clip keeps the text, the placeholder and the caret inside the padded text area; the
    // restore below drops it before the focus ring is drawn over the border.
    cairo_clip(cr);
    if (shown.empty())
        engine.paint(cr, field.placeholder(), style, textRect, kPlaceholder);
    else
        engine.paint(cr, shown, style, drawRect, field.textColor());
    if (field.isEditing()) {
        // With left alignment the caret follows the text, but goes no farther than the right edge
        // of the draw rect.
        double caretX = drawRect.minX() + std::min(textWidth, drawRect.width());
        if (style.alignment == TextAlignment::Center)
            caretX = drawRect.midX() + textWidth / 2.0;
        else if (style.alignment == TextAlignment::Right)
            caretX = drawRect.maxX();
        const double lineHeight = engine.lineHeight(field.font());
        setColor(cr, tintOf(field));
        // The two-point caret stays at least 2 points inside the right edge of the text area and
        // is centred vertically on the field at one line's height.
        cairo_rectangle(cr, std::min(caretX, textRect.maxX() - 2.0), b.midY() - lineHeight / 2.0, 2.0,
                        lineHeight);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (field.isEditing()) {
        // The focus ring.
        setColor(cr, tintOf(field), 0.8);
        cairo_set_line_width(cr, 2.0);
        // Inset by one point so the two-point ring stays inside the bounds; its radius shrinks by
        // that point too, never below zero.
        roundedRect(cr, b.insetBy(1.0, 1.0), std::max(0.0, radius - 1.0));
        cairo_stroke(cr);
    }
}

void paintButton(PaintContext& context, cairo_t* cr, const View& view) {
    // Only the background image for the current state is painted here; a button without one paints
    // nothing of its own.
    if (auto background = static_cast<const Button&>(view).currentBackgroundImage())
        context.drawImage(cr, *background, view.bounds(), ContentMode::ScaleToFill, nullptr);
}

// A pressed button without a highlighted look of its own shows its title and image dimmed, as the
// platform does; a disabled one keeps its own look.
bool buttonDimsSubviews(const View& view) {
    const auto& button = static_cast<const Button&>(view);
    return button.isHighlighted() && button.isEnabled() && !button.hasLookForState(ControlStateHighlighted);
}

void paintActivityIndicator(PaintContext&, cairo_t* cr, const View& view) {
    const auto& indicator = static_cast<const ActivityIndicatorView&>(view);
    const Rect b = indicator.bounds();
    Color color = indicator.color().value_or(
        indicator.activityIndicatorViewStyle() == ActivityIndicatorViewStyle::Gray ? Color::grayColor()
                                                                                   : Color::whiteColor());
    // Spokes run from half to nine tenths of the radius of the largest circle that fits the
    // bounds; bounds with no width or height paint nothing.
    const double outer = std::min(b.width(), b.height()) / 2.0;
    if (outer <= 0.0)
        return;
    constexpr int kSpokes = 12;
    // One turn a second by the platform clock; a stopped wheel stands still.
    const int step =
        indicator.isAnimating() ? int(std::floor(Clock::current().now() * kSpokes)) % kSpokes : 0;
    cairo_save(cr);
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, outer * 0.18);
    for (int k = 0; k < kSpokes; ++k) {
        // Age counts the spokes behind the lead one, wrapped into 0 to 11: with step 2, spoke 5
        // has age ((2 - 5) % 12 + 12) % 12 = 9.
        const int age = ((step - k) % kSpokes + kSpokes) % kSpokes;
        // The angle starts a quarter turn back, so with y pointing down spoke 0 points straight
        // up.
        const double angle = 2.0 * kPi * double(k) / kSpokes - kPi / 2.0;
        // Opacity falls linearly from 1 at the lead spoke to 0.25 at age 11.
        setColor(cr, color, 1.0 - 0.75 * double(age) / double(kSpokes - 1));
        cairo_move_to(cr, std::cos(angle) * outer * 0.5, std::sin(angle) * outer * 0.5);
        cairo_line_to(cr, std::cos(angle) * outer * 0.9, std::sin(angle) * outer * 0.9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace

ViewPainter labelPainter() {
    // Each factory sets only the ViewPainter hooks its view needs, through designated
    // initializers; the others keep their defaults.
    return {.paintContent = paintLabel};
}

ViewPainter imageViewPainter() {
    return {.paintContent = paintImageView};
}

// A rounded field shows its background inside its rounded border only.
void placeTextField(const View& view, ViewPlacement& placement) {
    // Other border styles leave the placement untouched.
    if (static_cast<const TextField&>(view).borderStyle() != TextBorderStyle::RoundedRect)
        return;
    placement.outline = [](cairo_t* cr, const Rect& rect, double radius) {
        // The outline's radius is never smaller than the field's own corner radius.
        roundedRect(cr, rect, std::max(radius, kFieldCornerRadius));
    };
}

ViewPainter textFieldPainter() {
    return {.place = placeTextField, .paintContent = paintTextField};
}

ViewPainter buttonPainter() {
    // The button also supplies dimsSubviews, so that its title and image are dimmed while it is
    // pressed.
    return {.paintContent = paintButton, .dimsSubviews = buttonDimsSubviews};
}

ViewPainter activityIndicatorPainter() {
    return {.paintContent = paintActivityIndicator};
}

} // namespace platform
