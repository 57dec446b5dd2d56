/*
 * Lays out the toolbar's items left to right and sends each tap to the item under it. frameForItem
 * works in two passes: it adds up the widths of all items that are not flexible spaces, gives each
 * flexible space an equal share of the inner width they leave, and then walks the items again,
 * adding widths until it reaches the requested item. handleTap asks frameForItem for each item in
 * turn.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Font.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::optional<Rect> Toolbar::frameForItem(const std::shared_ptr<BarButtonItem>& item) const {
    const Rect b = bounds();
    double fixed = 0.0;
    int flexible = 0;
    // A titled item is as wide as its title set in the bar's type, with room on both sides.
    auto widthOf = [](const BarButtonItem& i) {
        // An explicit width always wins over measuring.
        if (i.width() > 0.0)
            return i.width();
        // An item with an image is measured as if untitled, so it gets kItemWidth.
        const std::string title = i.image() ? std::string() : i.title();
        if (title.empty())
            return kItemWidth;
        const Font font = i.style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(kItemFontSize)
                                                                : Font::systemFontOfSize(kItemFontSize);
        // Done items are measured in bold. A title measuring 20.3 points gives ceil 21 + 16
        // padding = 37, which is raised to the 44-point minimum.
        return std::max(kItemWidth, std::ceil(font.sizeOfText(title, 0.0, 1).width) + 2.0 * kItemPadding);
    };
    for (const auto& i : m_items) {
        if (i->systemItem() == BarButtonSystemItem::FlexibleSpace)
            ++flexible;
        else
            fixed += widthOf(*i);
    }
    // Clamped to zero, so a bar narrower than its margins gives no negative widths.
    const double inner = std::max(0.0, b.width() - 2.0 * kEdgeMargin);
    // A 320-wide bar with two 44-wide items and one flexible space has inner 304 and fixed 88, so
    // the space is 216 wide and an item after it starts at 8 + 44 + 216 = 268.
    const double flexWidth = flexible > 0 ? std::max(0.0, inner - fixed) / flexible : 0.0;
    double x = kEdgeMargin;
    for (const auto& i : m_items) {
        const double w = i->systemItem() == BarButtonSystemItem::FlexibleSpace ? flexWidth : widthOf(*i);
        // Items are matched by pointer. An item that is not in m_items gets nothing.
        if (i == item)
            return Rect(x, 0.0, w, b.height());
        x += w;
    }
    return std::nullopt;
}

bool Toolbar::handleTap(Point point) {
    // The first item whose frame holds the point sends its action, and that result is returned. A
    // point on no item gives false.
    for (const auto& item : m_items)
        if (auto frame = frameForItem(item); frame && frame->contains(point))
            return item->sendAction();
    return false;
}

} // namespace platform
