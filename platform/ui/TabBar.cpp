/*
 * Shows a tab bar as equal-width buttons, one per item, and turns a button's touch-up into
 * tapItem, which selects the item and then tells the delegate. setItems rebuilds the buttons from
 * the items and keeps m_buttons and m_items index-aligned, which setSelectedItem and
 * layoutSubviews rely on. Buttons reach their item and the bar only weakly, so a tap after either
 * is gone does nothing.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/Control.h"

#include <algorithm>

namespace platform {

namespace {

// The touch area of one item.
class TabBarButton : public Control {
public:
    // Held weakly so the button does not extend the item's life; once the item is gone the
    // description is empty.
    explicit TabBarButton(std::weak_ptr<TabBarItem> item) : m_item(std::move(item)) {}

    std::string className() const override { return "TabBarButton"; }
    std::string debugDescription() const override {
        auto item = m_item.lock();
        return item ? item->title() : std::string();
    }

private:
    std::weak_ptr<TabBarItem> m_item;
};

} // namespace

TabBar::TabBar() : TabBar(Rect(0.0, 0.0, 320.0, kHeight)) {}

TabBar::TabBar(const Rect& frame) : View(frame) {}

TabBar::~TabBar() = default;

std::string TabBar::debugDescription() const {
    auto index = indexOfItem(m_selectedItem);
    return index ? "selected " + std::to_string(*index) : "none selected";
}

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated) {
    (void)animated;
    // Null items are dropped first, so every button gets an item and an index means the same row
    // in both vectors.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    for (const auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    m_items = std::move(items);
    if (!indexOfItem(m_selectedItem))
        m_selectedItem.reset();
    // While no shared_ptr owns the bar this is empty: the buttons are then kept but not added as
    // subviews, and their taps reach no bar.
    auto self = std::static_pointer_cast<TabBar>(weak_from_this().lock());
    std::weak_ptr<TabBar> weak = self;
    for (const auto& item : m_items) {
        auto button = std::make_shared<TabBarButton>(item);
        std::weak_ptr<TabBarItem> weakItem = item;
        button->addAction(
            [weak, weakItem](const Sender&) {
                auto bar = weak.lock();
                auto tapped = weakItem.lock();
                if (bar && tapped)
                    bar->tapItem(tapped);
            },
            ControlEventTouchUpInside);
        m_buttons.push_back(button);
        if (self)
            addSubview(button);
    }
    // Lays out at once, so the buttons have frames and selected states as soon as the items are
    // set.
    setNeedsLayout();
    layoutSubviews();
}

void TabBar::setSelectedItem(const std::shared_ptr<TabBarItem>& item) {
    m_selectedItem = indexOfItem(item) ? item : nullptr;
    setNeedsDisplay();
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setSelected(m_items[i] == m_selectedItem);
}

std::optional<size_t> TabBar::indexOfItem(const std::shared_ptr<TabBarItem>& item) const {
    if (!item)
        return std::nullopt;
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? std::nullopt : std::optional<size_t>(size_t(it - m_items.begin()));
}

bool TabBar::tapItem(const std::shared_ptr<TabBarItem>& item) {
    if (!indexOfItem(item) || !item->isEnabled())
        return false;
    // Holds the bar across the delegate call; shared_from_this needs the bar to be owned by a
    // shared_ptr.
    auto self = std::static_pointer_cast<TabBar>(shared_from_this());
    setSelectedItem(item);
    if (auto delegate = this->delegate())
        delegate->tabBarDidSelectItem(self, item);
    return true;
}

std::optional<Rect> TabBar::frameForItem(const std::shared_ptr<TabBarItem>& item) const {
    auto index = indexOfItem(item);
    if (!index)
        return std::nullopt;
    const Rect b = bounds();
    // Items share the width equally: 4 items in a 320-point bar are 80 wide, and the third starts
    // at x 160. A found index means there is at least one item, so there is no division by zero.
    const double width = b.width() / double(m_items.size());
    return Rect(b.minX() + width * double(*index), b.minY(), width, b.height());
}

void TabBar::layoutSubviews() {
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (auto frame = frameForItem(m_items[i]))
            m_buttons[i]->setFrame(*frame);
        m_buttons[i]->setSelected(m_items[i] == m_selectedItem);
    }
}

} // namespace platform
