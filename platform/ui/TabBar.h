#pragma once

#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class Control;
class TabBar;

// Told when the user taps an item, after the item became the selected one.
class TabBarDelegate {
public:
    virtual ~TabBarDelegate() = default;
    virtual void tabBarDidSelectItem(const std::shared_ptr<TabBar>& tabBar,
                                     const std::shared_ptr<TabBarItem>& item) {
        (void)tabBar;
        (void)item;
    }
};

// A bar of items side by side, one of them selected. Selecting an item from code tells the
// delegate nothing; a tap of the user selects the item and then tells the delegate, also when
// the item was selected already. The delegate is held weakly.
class TabBar : public View {
public:
    TabBar();
    explicit TabBar(const Rect& frame);
    ~TabBar() override;

    std::string className() const override { return "TabBar"; }
    std::string debugDescription() const override;

    const std::vector<std::shared_ptr<TabBarItem>>& items() const { return m_items; }
    // The selected item stays selected when it is among the new items.
    void setItems(std::vector<std::shared_ptr<TabBarItem>> items, bool animated = false);
    const std::shared_ptr<TabBarItem>& selectedItem() const { return m_selectedItem; }
    // An item that is not in the bar selects none.
    void setSelectedItem(const std::shared_ptr<TabBarItem>& item);
    // The position of the item among the items, or nothing.
    std::optional<size_t> indexOfItem(const std::shared_ptr<TabBarItem>& item) const;

    std::shared_ptr<TabBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<TabBarDelegate>& delegate) { m_delegate = delegate; }

    const std::optional<Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color> color) {
        m_barTintColor = std::move(color);
        setNeedsDisplay();
    }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }

    // What the user's tap on an item does. False for an item that is not in the bar or disabled.
    bool tapItem(const std::shared_ptr<TabBarItem>& item);
    // Where the item stands, in the bar's coordinates.
    std::optional<Rect> frameForItem(const std::shared_ptr<TabBarItem>& item) const;

    void layoutSubviews() override;

    static constexpr double kHeight = 49.0;

private:
    std::vector<std::shared_ptr<TabBarItem>> m_items;
    std::vector<std::shared_ptr<Control>> m_buttons;
    std::shared_ptr<TabBarItem> m_selectedItem;
    std::weak_ptr<TabBarDelegate> m_delegate;
    std::optional<Color> m_barTintColor;
    bool m_translucent = true;
};

} // namespace platform
