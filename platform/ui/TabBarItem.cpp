/*
 * Keeps one process-wide appearance proxy for tab bar items and resolves an item's title
 * attributes per state, looking first in the item's own map and then in the proxy's.
 */
#include "platform/ui/TabBarItem.h"

namespace platform {

namespace {

TabBarItemAppearance& sharedAppearance() {
    // Made on first use; resetAppearance assigns a fresh value to this object, so references
    // earlier taken from appearance() stay valid.
    static TabBarItemAppearance appearance;
    return appearance;
}

} // namespace

std::optional<TitleTextAttributes> TabBarItemAppearance::titleTextAttributesForState(unsigned state) const {
    auto it = m_titleTextAttributes.find(state);
    return it == m_titleTextAttributes.end() ? std::nullopt : std::optional<TitleTextAttributes>(it->second);
}

TabBarItemAppearance& TabBarItem::appearance() {
    return sharedAppearance();
}

void TabBarItem::resetAppearance() {
    sharedAppearance() = TabBarItemAppearance();
}

std::optional<TitleTextAttributes> TabBarItem::titleTextAttributesForState(unsigned state) const {
    if (auto it = m_titleTextAttributes.find(state); it != m_titleTextAttributes.end())
        return it->second;
    return appearance().titleTextAttributesForState(state);
}

} // namespace platform
