#pragma once

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class BarButtonItem;
class NavigationItem;

// Text attributes of a bar's title.
struct TitleTextAttributes {
    std::optional<Color> foregroundColor;
    std::optional<Font> font;

    friend bool operator==(const TitleTextAttributes&, const TitleTextAttributes&) = default;
};

enum class BarMetrics { Default, Compact };

enum class BarStyle { Default, Black };

// The looks that every navigation bar made afterwards starts with (the appearance proxy): only
// what was set is applied.
class NavigationBarAppearance {
public:
    void setBarTintColor(const Color& color) { barTintColor = color; }
    void setTintColor(const Color& color) { tintColor = color; }
    void setTitleTextAttributes(const TitleTextAttributes& attributes) { titleTextAttributes = attributes; }
    void setBackIndicatorImage(std::shared_ptr<Image> image) { backIndicatorImage = std::move(image); }
    void setBackIndicatorTransitionMaskImage(std::shared_ptr<Image> image) {
        backIndicatorTransitionMaskImage = std::move(image);
    }
    void setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics);
    void setShadowImage(std::shared_ptr<Image> image) { shadowImage = std::move(image); }
    void setTranslucent(bool value) { translucent = value; }

    std::optional<Color> barTintColor;
    std::optional<Color> tintColor;
    std::optional<TitleTextAttributes> titleTextAttributes;
    std::optional<std::shared_ptr<Image>> backIndicatorImage;
    std::optional<std::shared_ptr<Image>> backIndicatorTransitionMaskImage;
    std::optional<std::shared_ptr<Image>> backgroundImageDefault;
    std::optional<std::shared_ptr<Image>> backgroundImageCompact;
    std::optional<std::shared_ptr<Image>> shadowImage;
    std::optional<bool> translucent;
};

// The bar at the top of a navigation controller: the title and the bar items of the screen on
// top, and a back button to the screen below when that screen has no left item of its own.
class NavigationBar : public View {
public:
    NavigationBar();
    explicit NavigationBar(const Rect& frame);

    // The proxy for bars made afterwards; resetAppearance forgets what was set (tests).
    static NavigationBarAppearance& appearance();
    static void resetAppearance();

    std::string className() const override { return "NavigationBar"; }
    std::string debugDescription() const override;

    const std::optional<Color>& barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color> color) {
        m_barTintColor = std::move(color);
        setNeedsDisplay();
    }
    const TitleTextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(const TitleTextAttributes& attributes) {
        m_titleTextAttributes = attributes;
        setNeedsDisplay();
    }
    const std::shared_ptr<Image>& backIndicatorImage() const { return m_backIndicatorImage; }
    void setBackIndicatorImage(std::shared_ptr<Image> image) {
        m_backIndicatorImage = std::move(image);
        setNeedsDisplay();
    }
    const std::shared_ptr<Image>& backIndicatorTransitionMaskImage() const { return m_backIndicatorMask; }
    void setBackIndicatorTransitionMaskImage(std::shared_ptr<Image> image) {
        m_backIndicatorMask = std::move(image);
    }
    std::shared_ptr<Image> backgroundImageForBarMetrics(BarMetrics metrics) const;
    void setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics);
    const std::shared_ptr<Image>& shadowImage() const { return m_shadowImage; }
    void setShadowImage(std::shared_ptr<Image> image) { m_shadowImage = std::move(image); }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    BarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(BarStyle style) { m_barStyle = style; }

    // The items of the stack, bottom first (kept by the navigation controller).
    const std::vector<std::shared_ptr<NavigationItem>>& items() const { return m_items; }
    std::shared_ptr<NavigationItem> topItem() const;
    std::shared_ptr<NavigationItem> backItem() const;
    bool isBackButtonVisible() const;
    // Where each bar item of the top screen and the back button stand, in the bar's coordinates.
    std::optional<Rect> frameForItem(const std::shared_ptr<BarButtonItem>& item) const;
    std::optional<Rect> backButtonFrame() const;
    // A tap at the point (bar coordinates): the item there sends its action, or the back button
    // goes back. False when nothing is there.
    bool handleTap(Point point);

    static constexpr double kHeight = 44.0;
    static constexpr double kItemWidth = 44.0;

private:
    friend class NavigationController;

    void setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
        m_items = std::move(items);
        setNeedsDisplay();
    }
    void applyAppearance();

    std::optional<Color> m_barTintColor;
    TitleTextAttributes m_titleTextAttributes;
    std::shared_ptr<Image> m_backIndicatorImage;
    std::shared_ptr<Image> m_backIndicatorMask;
    std::shared_ptr<Image> m_backgroundImageDefault;
    std::shared_ptr<Image> m_backgroundImageCompact;
    std::shared_ptr<Image> m_shadowImage;
    bool m_translucent = true;
    BarStyle m_barStyle = BarStyle::Default;
    std::vector<std::shared_ptr<NavigationItem>> m_items;
    std::function<void()> m_onBack;
};

} // namespace platform
