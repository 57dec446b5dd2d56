#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class BarButtonItem;

// What a screen shows in the navigation bar while it is on top: its title and its bar items.
// Several right items stand from the outside in (the first at the right edge).
class NavigationItem {
public:
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }

    std::shared_ptr<BarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(const std::shared_ptr<BarButtonItem>& item);
    const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
        m_left = std::move(items);
    }

    std::shared_ptr<BarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(const std::shared_ptr<BarButtonItem>& item);
    const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
        m_right = std::move(items);
    }

    // Left items replace the back button.
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides) { m_hidesBackButton = hides; }

private:
    std::string m_title;
    std::vector<std::shared_ptr<BarButtonItem>> m_left;
    std::vector<std::shared_ptr<BarButtonItem>> m_right;
    bool m_hidesBackButton = false;
};

} // namespace platform
