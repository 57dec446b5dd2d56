#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {

class BarButtonItem;

// A bar of items side by side within its margins; a titled item takes its title's width, and
// flexible spaces share the room the other items leave.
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

    // The narrowest item, and an item without a title.
    static constexpr double kItemWidth = 44.0;
    // Between the bar's edges and its outer items.
    static constexpr double kEdgeMargin = 8.0;
    // Around an item's title, inside its place.
    static constexpr double kItemPadding = 8.0;
    static constexpr double kItemFontSize = 17.0;

private:
    std::vector<std::shared_ptr<BarButtonItem>> m_items;
    std::optional<Color> m_barTintColor;
};

} // namespace platform
