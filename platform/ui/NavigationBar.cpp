/*
 * Holds one shared appearance proxy and the navigation bar's item stack and tap handling. Each bar
 * copies only the proxy's set fields when it is built, so later proxy changes reach only bars
 * built afterwards. The item stack, set by the navigation controller, gives the top and back
 * items. A tap is tested against the back button first, then the left items, then the right ones,
 * using frames computed from item indices.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

namespace platform {

void NavigationBarAppearance::setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics) {
    if (metrics == BarMetrics::Default)
        backgroundImageDefault = std::move(image);
    else
        backgroundImageCompact = std::move(image);
}

NavigationBarAppearance& NavigationBar::appearance() {
    // Built on first call and shared by every bar.
    static NavigationBarAppearance proxy;
    return proxy;
}

void NavigationBar::resetAppearance() {
    // Every field becomes an empty optional, so later bars keep their own defaults; bars already
    // built keep what they copied.
    appearance() = NavigationBarAppearance{};
}

NavigationBar::NavigationBar() : NavigationBar(Rect(0.0, 0.0, 320.0, kHeight)) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
    // Runs only here, so a bar never sees proxy changes made after its construction.
    applyAppearance();
}

void NavigationBar::applyAppearance() {
    const auto& proxy = appearance();
    if (proxy.barTintColor)
        m_barTintColor = *proxy.barTintColor;
    if (proxy.tintColor)
        setTintColor(*proxy.tintColor);
    if (proxy.titleTextAttributes)
        m_titleTextAttributes = *proxy.titleTextAttributes;
    if (proxy.backIndicatorImage)
        m_backIndicatorImage = *proxy.backIndicatorImage;
    if (proxy.backIndicatorTransitionMaskImage)
        m_backIndicatorMask = *proxy.backIndicatorTransitionMaskImage;
    if (proxy.backgroundImageDefault)
        m_backgroundImageDefault = *proxy.backgroundImageDefault;
    if (proxy.backgroundImageCompact)
        m_backgroundImageCompact = *proxy.backgroundImageCompact;
    if (proxy.shadowImage)
        m_shadowImage = *proxy.shadowImage;
    if (proxy.translucent)
        m_translucent = *proxy.translucent;
}

std::string NavigationBar::debugDescription() const {
    auto top = topItem();
    return top ? top->title() : std::string();
}

std::shared_ptr<Image> NavigationBar::backgroundImageForBarMetrics(BarMetrics metrics) const {
    return metrics == BarMetrics::Default ? m_backgroundImageDefault : m_backgroundImageCompact;
}

void NavigationBar::setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics) {
    if (metrics == BarMetrics::Default)
        m_backgroundImageDefault = std::move(image);
    else
        m_backgroundImageCompact = std::move(image);
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
    return m_items.empty() ? nullptr : m_items.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
    // The item just below the top: with three items, index 1.
    return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2];
}

bool NavigationBar::isBackButtonVisible() const {
    auto top = topItem();
    // Needs at least two items, and no left items on the top screen, so the back button never
    // overlaps a left item.
    return top && backItem() && !top->hidesBackButton() && top->leftBarButtonItems().empty();
}

std::optional<Rect> NavigationBar::frameForItem(const std::shared_ptr<BarButtonItem>& item) const {
    auto top = topItem();
    if (!top || !item)
        return std::nullopt;
    const Rect b = bounds();
    const auto& left = top->leftBarButtonItems();
    // Left items run rightwards from x = 0: with kItemWidth 44, index 2 starts at 88.
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] == item)
            return Rect(double(i) * kItemWidth, 0.0, kItemWidth, b.height());
    const auto& right = top->rightBarButtonItems();
    // Right items run leftwards from the right edge: in a 320-wide bar, index 0 starts at 276 and
    // index 1 at 232.
    for (size_t i = 0; i < right.size(); ++i)
        if (right[i] == item)
            return Rect(b.width() - double(i + 1) * kItemWidth, 0.0, kItemWidth, b.height());
    return std::nullopt;
}

std::optional<Rect> NavigationBar::backButtonFrame() const {
    if (!isBackButtonVisible())
        return std::nullopt;
    return Rect(0.0, 0.0, 2.0 * kItemWidth, bounds().height());
}

bool NavigationBar::handleTap(Point point) {
    auto top = topItem();
    if (!top)
        return false;
    auto hits = [&](const std::optional<Rect>& frame) { return frame && frame->contains(point); };
    // The back button wins over any item, and the tap counts as handled even when no back handler
    // is set.
    if (hits(backButtonFrame())) {
        if (m_onBack)
            m_onBack();
        return true;
    }
    const auto items = [&] {
        auto all = top->leftBarButtonItems();
        all.insert(all.end(), top->rightBarButtonItems().begin(), top->rightBarButtonItems().end());
        return all;
    }();
    for (const auto& item : items)
        if (hits(frameForItem(item)))
            return item->sendAction();
    return false;
}

} // namespace platform
