#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ImageView;
class Label;

enum class ButtonType { Custom, System };

// A control with a title and an image for each state; a state without its own falls back to
// the normal state's. Touch up inside is its main event.
class Button : public Control {
public:
    Button();
    explicit Button(const Rect& frame);
    static std::shared_ptr<Button> buttonWithType(ButtonType type);

    std::string className() const override { return "Button"; }
    std::string debugDescription() const override { return currentTitle().value_or(std::string()); }

    ButtonType buttonType() const { return m_type; }

    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    // Whether a title colour, image or background image is set for the state itself (or, for a
    // combined state, for one of its flags other than the normal state).
    bool hasLookForState(unsigned state) const;

    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    // The subviews that show the current title and image (made on first use).
    std::shared_ptr<Label> titleLabel();
    std::shared_ptr<ImageView> imageView();

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

protected:
    void stateDidChange() override;

private:
    template <class V> static std::optional<V> lookup(const std::map<unsigned, V>& table, unsigned state);
    void refreshContent();

    ButtonType m_type = ButtonType::Custom;
    std::map<unsigned, std::string> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, std::shared_ptr<Image>> m_images;
    std::map<unsigned, std::shared_ptr<Image>> m_backgroundImages;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<ImageView> m_imageView;
};

} // namespace platform
