/*
 * Builds bar button items from an image, a title or a system item, and answers their title and
 * whether they are spaces. A system item supplies a title for Done, Cancel, Edit and Save, but an
 * explicit title wins over it. Only the Done system item gets the Done style. sendAction passes
 * the item itself as sender to its target action.
 */
#include "platform/ui/BarButtonItem.h"

namespace platform {

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image,
                                                        BarButtonItemStyle style, TargetAction action) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(const std::string& title, BarButtonItemStyle style,
                                                        TargetAction action) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_title = title;
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withBarButtonSystemItem(BarButtonSystemItem systemItem,
                                                                      TargetAction action) {
    auto item = std::make_shared<BarButtonItem>();
    item->m_systemItem = systemItem;
    item->m_style =
        systemItem == BarButtonSystemItem::Done ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain;
    item->m_action = std::move(action);
    return item;
}

std::string BarButtonItem::title() const {
    // For example, Save with the title "Store" gives "Store" and without one gives "Save"; any
    // other system item without a title gives an empty text.
    if (!m_title.empty() || !m_systemItem)
        return m_title;
    switch (*m_systemItem) {
    case BarButtonSystemItem::Done:
        return "Done";
    case BarButtonSystemItem::Cancel:
        return "Cancel";
    case BarButtonSystemItem::Edit:
        return "Edit";
    case BarButtonSystemItem::Save:
        return "Save";
    default:
        return {};
    }
}

bool BarButtonItem::isSpace() const {
    // Both flexible and fixed spaces count, and an item without a system item never does.
    return m_systemItem && (*m_systemItem == BarButtonSystemItem::FlexibleSpace ||
                            *m_systemItem == BarButtonSystemItem::FixedSpace);
}

bool BarButtonItem::sendAction() {
    if (!m_enabled || isSpace())
        return false;
    // shared_from_this needs the item to be owned by a shared_ptr, as the factory functions make
    // it; a disabled item or a space sends nothing and returns false.
    auto self = shared_from_this();
    return m_action.invoke(Sender(self));
}

} // namespace platform
