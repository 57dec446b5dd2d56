#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class BarButtonItem;

// A bar of items side by side; flexible spaces share the room the other items leave.
class Toolbar : public View {
public:
    using View::View;

    std::string className() const override { return "Toolbar"; }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items) { m_items = std::move(items); }
    const std::optional<Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color> color) { m_barTintColor = std::move(color); }

    // Where the item stands, in the toolbar's coordinates.
    std::optional<Rect> frameForItem(const std::shared_ptr<BarButtonItem>& item) const;
    // A tap at the point (toolbar coordinates): the item there sends its action.
    bool handleTap(Point point);

    static constexpr double kItemWidth = 44.0;

private:
    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::optional<Color> m_barTintColor;
};

} // namespace platform
