#include "platform/ui/Toolbar.h"

#include "platform/ui/BarButtonItem.h"

namespace platform {

std::optional<Rect> Toolbar::frameForItem(const std::shared_ptr<BarButtonItem>& item) const {
    const Rect b = bounds();
    double fixed = 0.0;
    int flexible = 0;
    auto widthOf = [](const BarButtonItem& i) { return i.width() > 0.0 ? i.width() : kItemWidth; };
    for (const auto& i : m_items) {
        if (i->systemItem() == BarButtonSystemItem::FlexibleSpace)
            ++flexible;
        else
            fixed += widthOf(*i);
    }
    const double flexWidth = flexible > 0 ? std::max(0.0, b.width() - fixed) / flexible : 0.0;
    double x = 0.0;
    for (const auto& i : m_items) {
        const double w = i->systemItem() == BarButtonSystemItem::FlexibleSpace ? flexWidth : widthOf(*i);
        if (i == item)
            return Rect(x, 0.0, w, b.height());
        x += w;
    }
    return std::nullopt;
}

bool Toolbar::handleTap(Point point) {
    for (const auto& item : m_items)
        if (auto frame = frameForItem(item); frame && frame->contains(point))
            return item->sendAction();
    return false;
}

} // namespace platform
