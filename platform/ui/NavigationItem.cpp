/*
 * The single-item accessors work over the left and right lists. Each getter returns the first
 * item, or null when the list is empty. Each setter replaces the whole list with one item, or
 * empties it for null.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"

namespace platform {

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
    return m_left.empty() ? nullptr : m_left.front();
}

void NavigationItem::setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
    m_left.clear();
    if (item)
        m_left.push_back(item);
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
    return m_right.empty() ? nullptr : m_right.front();
}

void NavigationItem::setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item) {
    m_right.clear();
    if (item)
        m_right.push_back(item);
}

} // namespace platform
