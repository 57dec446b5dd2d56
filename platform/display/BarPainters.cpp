// Bars: navigation bars with their items and back button, toolbars, tab bars.
#include "platform/display/PaintContext.h"
#include "platform/display/PaintTools.h"
#include "platform/display/TextEngine.h"
#include "platform/display/ViewPainters.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Toolbar.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

using namespace paint;

// Grey for tab items that are not selected, used for their image tint and for their title when no
// attribute colour is set.
const Color kUnselectedItem = Color::colorWithWhite(0.57, 1.0);
constexpr double kBarItemFontSize = 17.0;
constexpr double kTabTitleFontSize = 10.0;

// Paints one bar button. An image, when there is one, is drawn instead of the title; a title is
// drawn at the given alignment in the frame inset 8 points at each side.
void paintBarItem(PaintContext& context, cairo_t* cr, const BarButtonItem& item, const Rect& frame,
                  const Color& barTint, TextAlignment alignment) {
    const Color tint = item.tintColor().value_or(barTint);
    // A disabled item is drawn at 35% opacity, passed as the image alpha and multiplied into the
    // title colour's alpha.
    const double alpha = item.isEnabled() ? 1.0 : 0.35;
    if (const auto& image = item.image()) {
        const Color* tintUsed = takesTint(*image, true) ? &tint : nullptr;
        context.drawImage(cr, *image, frame, ContentMode::Center, tintUsed, alpha);
        return;
    }
    const std::string title = item.title();
    // An item with neither an image nor a title draws nothing.
    if (title.empty())
        return;
    TextStyle style;
    // Done items get the bold system font and every other style the regular one, both at 17
    // points.
    style.font = item.style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(kBarItemFontSize)
                                                          : Font::systemFontOfSize(kBarItemFontSize);
    style.alignment = alignment;
    // Clip rather than truncation, so that a long title shows whole once its rect is widened
    // below.
    style.lineBreakMode = LineBreakMode::Clip;
    // A title longer than the item's place reaches beyond it, inwards.
    const double width = TextEngine::shared().sizeOfText(title, style, 0.0).width + 2.0;
    Rect rect = frame.insetBy(8.0, 0.0);
    // The measured width carries 2 points of slack. For text 90 wide in a 60-wide rect, Right
    // keeps the right edge and starts 30 points further left, Left keeps the left edge, and Center
    // spreads 15 points to each side.
    if (width > rect.width()) {
        if (alignment == TextAlignment::Right)
            rect = {rect.maxX() - width, rect.minY(), width, rect.height()};
        else if (alignment == TextAlignment::Left)
            rect.size.width = width;
        else
            rect = {rect.midX() - width / 2.0, rect.minY(), width, rect.height()};
    }
    // Both the tint's own alpha and the disabled factor apply; for example, 0.8 × 0.35 gives 0.28.
    TextEngine::shared().paint(cr, title, style, rect, tint.colorWithAlphaComponent(tint.alpha * alpha));
}

// Paints the top item's left and right buttons, the back button and the centred title, tracking
// how far the side items reach so the title stays clear of them.
void paintNavigationItems(PaintContext& context, cairo_t* cr, const NavigationBar& bar) {
    const Rect b = bar.bounds();
    const auto top = bar.topItem();
    // With no top item, nothing beyond the bar's background is drawn.
    if (!top)
        return;
    const Color tint = tintOf(bar);
    // These hold the widths taken by items from the left and right bounds; the title's margin uses
    // the larger of the two.
    double leftEdge = 0.0;
    double rightEdge = 0.0;
    // Items for which the bar gives no frame are skipped and do not widen the margins.
    for (const auto& item : top->leftBarButtonItems())
        if (auto frame = bar.frameForItem(item)) {
            paintBarItem(context, cr, *item, *frame, tint, TextAlignment::Left);
            leftEdge = std::max(leftEdge, frame->maxX() - b.minX());
        }
    for (const auto& item : top->rightBarButtonItems())
        if (auto frame = bar.frameForItem(item)) {
            paintBarItem(context, cr, *item, *frame, tint, TextAlignment::Right);
            rightEdge = std::max(rightEdge, b.maxX() - frame->minX());
        }
    // The back button shows an indicator image or a drawn chevron, followed by the previous item's
    // title or "Back".
    if (auto back = bar.backButtonFrame()) {
        double x = back->minX() + 8.0;
        if (const auto& indicator = bar.backIndicatorImage()) {
            const Size size = indicator->size();
            const Rect rect{x, back->midY() - size.height / 2.0, size.width, size.height};
            context.drawImage(cr, *indicator, rect, ContentMode::Center,
                              takesTint(*indicator, true) ? &tint : nullptr);
            // The title starts 4 points after the indicator image.
            x = rect.maxX() + 4.0;
        } else {
            // The platform's chevron.
            setColor(cr, tint);
            cairo_set_line_width(cr, 3.0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            // The chevron runs from 9 points right and 10 up, to the middle at x + 1.5, then down
            // to 10 below, as a round 3-point stroke; the title then starts 15 points after x.
            cairo_move_to(cr, x + 9.0, back->midY() - 10.0);
            cairo_line_to(cr, x + 1.5, back->midY());
            cairo_line_to(cr, x + 9.0, back->midY() + 10.0);
            cairo_stroke(cr);
            x += 15.0;
        }
        const auto previous = bar.backItem();
        std::string title = previous && !previous->title().empty() ? previous->title() : "Back";
        TextStyle style;
        style.font = Font::systemFontOfSize(kBarItemFontSize);
        // The title may run 30 points past the back frame. When even that space is too narrow, the
        // fixed "Back" replaces it instead of the title being cut.
        if (TextEngine::shared().sizeOfText(title, style, 0.0).width > back->maxX() - x + 30.0)
            title = "Back";
        TextEngine::shared().paint(cr, title, style,
                                   {x, back->minY(), back->maxX() - x + 30.0, back->height()}, tint);
        // The left margin counts that 30-point overrun as well.
        leftEdge = std::max(leftEdge, back->maxX() + 30.0 - b.minX());
    }
    if (!top->title().empty()) {
        const TitleTextAttributes& attributes = bar.titleTextAttributes();
        TextStyle style;
        // With no font attribute the title uses the bold system font at 17 points, and with no
        // foreground colour it is black.
        style.font = attributes.font.value_or(Font::boldSystemFontOfSize(kBarItemFontSize));
        style.alignment = TextAlignment::Center;
        // Both sides get the larger margin plus 4, so the title stays centred; for example, left
        // 80 and right 40 give 84 on each side of a 375-wide bar, which leaves a rect 207 wide,
        // clamped at 0.
        const double side = std::max(leftEdge, rightEdge) + 4.0;
        const Rect rect{b.minX() + side, b.minY(), std::max(0.0, b.width() - 2.0 * side), b.height()};
        TextEngine::shared().paint(cr, top->title(), style, rect,
                                   attributes.foregroundColor.value_or(Color::blackColor()));
    }
}

// Paints the navigation bar's background, then its shadow image or bottom hairline, then the
// items.
void paintNavigationBar(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& bar = static_cast<const NavigationBar&>(view);
    const Rect b = view.bounds();
    // The bar reaches up behind the status bar when it stands right below it.
    const double top = view.convertPointToView({0.0, 0.0}, nullptr).y;
    Rect backdrop = b;
    // "Right below" means the bar's top lies within half a point of the status bar height in
    // window coordinates; the backdrop then grows upward by that height.
    if (std::abs(top - kStatusBarHeight) < 0.5)
        backdrop = {b.minX(), b.minY() - kStatusBarHeight, b.width(), b.height() + kStatusBarHeight};
    // A background image, scaled to fill the backdrop, replaces the tint fill; without a bar tint
    // colour, kBarBackground is used.
    if (auto image = bar.backgroundImageForBarMetrics(BarMetrics::Default))
        context.drawImage(cr, *image, backdrop, ContentMode::ScaleToFill, nullptr);
    else
        fillRect(cr, backdrop, bar.barTintColor().value_or(kBarBackground));
    if (const auto& shadow = bar.shadowImage()) {
        // The shadow image is drawn just below the bounds, 1 point tall when its height is zero;
        // without one, a half-point hairline is drawn inside the bottom edge.
        const double h = shadow->size().height > 0.0 ? shadow->size().height : 1.0;
        context.drawImage(cr, *shadow, {b.minX(), b.maxY(), b.width(), h}, ContentMode::ScaleToFill, nullptr);
    } else {
        fillRect(cr, {b.minX(), b.maxY() - 0.5, b.width(), 0.5}, kHairline);
    }
    // Items are painted last, so they sit over the background and the edge line.
    paintNavigationItems(context, cr, bar);
}

// Paints a toolbar: its background, a half-point hairline along the top, then each framed item
// centred, skipping space items.
void paintToolbar(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& toolbar = static_cast<const Toolbar&>(view);
    const Rect b = view.bounds();
    fillRect(cr, b, toolbar.barTintColor().value_or(kBarBackground));
    fillRect(cr, {b.minX(), b.minY(), b.width(), 0.5}, kHairline);
    for (const auto& item : toolbar.items())
        if (auto frame = toolbar.frameForItem(item); frame && !item->isSpace())
            paintBarItem(context, cr, *item, *frame, tintOf(view), TextAlignment::Center);
}

// Paints a tab bar: its background and top hairline, then for each framed item an image with its
// title below it, or the title alone.
void paintTabBar(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& bar = static_cast<const TabBar&>(view);
    const Rect b = bar.bounds();
    fillRect(cr, b, bar.barTintColor().value_or(kBarBackground));
    fillRect(cr, {b.minX(), b.minY(), b.width(), 0.5}, kHairline);
    const Color tint = tintOf(bar);
    for (const auto& item : bar.items()) {
        const auto frame = bar.frameForItem(item);
        if (!frame)
            continue;
        const bool selected = item == bar.selectedItem();
        const auto attributes =
            item->titleTextAttributesForState(selected ? ControlStateSelected : ControlStateNormal);
        // The title colour is the item's attribute colour for its state first, otherwise the bar
        // tint when selected, otherwise the grey.
        const Color color = attributes && attributes->foregroundColor ? *attributes->foregroundColor
                            : selected                                ? tint
                                                                      : kUnselectedItem;
        // Images ignore title attributes: they take the tint when selected and the grey otherwise.
        const Color imageColor = selected ? tint : kUnselectedItem;
        // The selected image is used only while the item is selected and when one is set;
        // otherwise the normal image is used.
        const auto image = selected && item->selectedImage() ? item->selectedImage() : item->image();
        TextStyle style;
        style.font =
            attributes && attributes->font ? *attributes->font : Font::systemFontOfSize(kTabTitleFontSize);
        style.alignment = TextAlignment::Center;
        // A title is set as one run of text fitted to the pixels, centred whole; only one wider
        // than its place is cut short.
        style.lineBreakMode = LineBreakMode::Clip;
        style.pixelFitted = true;
        // Measured in the same clipping style, so only a title wider than the frame less 4 points
        // switches to tail truncation.
        if (TextEngine::shared().sizeOfText(item->title(), style, 0.0).width > frame->width() - 4.0)
            style.lineBreakMode = LineBreakMode::TruncateTail;
        // Disabled tab items are drawn at 40% opacity.
        const double alpha = item->isEnabled() ? 1.0 : 0.4;
        if (image) {
            // The image band is 30 points tall and starts 4 below the item's top; the title line
            // is 14 points tall, ends 2 above the item's bottom and is inset 2 at each side.
            const Rect imageRect{frame->minX(), frame->minY() + 4.0, frame->width(), 30.0};
            context.drawImage(cr, *image, imageRect, ContentMode::Center,
                              takesTint(*image, true) ? &imageColor : nullptr, alpha);
            TextEngine::shared().paint(
                cr, item->title(), style,
                {frame->minX() + 2.0, frame->maxY() - 16.0, frame->width() - 4.0, 14.0},
                color.colorWithAlphaComponent(color.alpha * alpha));
        } else {
            // Without an image, the title takes the whole frame height, inset 2 points at each
            // side.
            TextEngine::shared().paint(cr, item->title(), style, frame->insetBy(2.0, 0.0),
                                       color.colorWithAlphaComponent(color.alpha * alpha));
        }
    }
}

} // namespace

// Each factory returns a painter that sets only paintContent, to the matching paint function
// above.
ViewPainter navigationBarPainter() {
    return {.paintContent = paintNavigationBar};
}

ViewPainter toolbarPainter() {
    return {.paintContent = paintToolbar};
}

ViewPainter tabBarPainter() {
    return {.paintContent = paintTabBar};
}

} // namespace platform
