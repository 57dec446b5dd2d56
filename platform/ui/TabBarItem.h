#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// The title looks that every tab bar item starts with, per control state (the appearance proxy).
class TabBarItemAppearance {
public:
    void setTitleTextAttributes(const TitleTextAttributes& attributes, unsigned state) {
        m_titleTextAttributes[state] = attributes;
    }
    std::optional<TitleTextAttributes> titleTextAttributesForState(unsigned state) const;

private:
    std::map<unsigned, TitleTextAttributes> m_titleTextAttributes;
};

// One item of a tab bar: a title, an image and the image it shows while selected.
class TabBarItem {
public:
    TabBarItem() = default;
    TabBarItem(std::string title, std::shared_ptr<Image> image, std::shared_ptr<Image> selectedImage)
        : m_title(std::move(title)), m_image(std::move(image)), m_selectedImage(std::move(selectedImage)) {}

    // The proxy for all items; resetAppearance forgets what was set (tests).
    static TabBarItemAppearance& appearance();
    static void resetAppearance();

    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    // Without one of its own the selected item shows its image.
    const std::shared_ptr<Image>& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::shared_ptr<Image> image) { m_selectedImage = std::move(image); }
    long tag() const { return m_tag; }
    void setTag(long tag) { m_tag = tag; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    void setTitleTextAttributes(const TitleTextAttributes& attributes, unsigned state) {
        m_titleTextAttributes[state] = attributes;
    }
    // The item's own attributes for the state, else the appearance proxy's, else nothing.
    std::optional<TitleTextAttributes> titleTextAttributesForState(unsigned state) const;

private:
    std::string m_title;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_selectedImage;
    long m_tag = 0;
    bool m_enabled = true;
    std::map<unsigned, TitleTextAttributes> m_titleTextAttributes;
};

} // namespace platform
