/*
 * Keeps a title, title colour, image and background image for each control-state bitmask, each in
 * its own map. The value for the current state is resolved by exact match first, then by single
 * flags, then by the normal entry. The setters and stateDidChange call refreshContent, which makes
 * the title label and image view when first needed, pushes the resolved title, colour and image
 * into them and asks for layout. layoutSubviews then centres the image and title side by side.
 * sizeThatFits measures the current image and title directly, without reading the subviews.
 */
#include "platform/ui/Button.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace platform {

Button::Button() = default;

Button::Button(const Rect& frame) : Control(frame) {}

// The only place here that sets m_type, which picks the title colour fallback in refreshContent.
std::shared_ptr<Button> Button::buttonWithType(ButtonType type) {
    auto button = std::make_shared<Button>();
    button->m_type = type;
    return button;
}

template <class V> std::optional<V> Button::lookup(const std::map<unsigned, V>& table, unsigned state) {
    // An exact entry wins. Disabled is tried before the other two flags. Example: for state 5
    // (selected and highlighted) with entries only for 4 and 1, the selected entry is returned.
    if (auto it = table.find(state); it != table.end())
        return it->second;
    // A combined state falls back to its single flags (selected before highlighted), then normal.
    for (unsigned flag :
         {unsigned(ControlStateDisabled), unsigned(ControlStateSelected), unsigned(ControlStateHighlighted)})
        if ((state & flag) != 0)
            if (auto it = table.find(flag); it != table.end())
                return it->second;
    // Reached when neither the state nor any of its flags has an entry. Example: state 5 with only
    // a normal entry returns the normal entry.
    if (auto it = table.find(ControlStateNormal); it != table.end())
        return it->second;
    // With no normal entry the state has no value at all. The callers turn this into null or a
    // fallback colour.
    return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
    // An empty optional erases the entry, so the state falls back again. An empty string, by
    // contrast, is stored as a real title.
    if (title)
        m_titles[state] = *title;
    else
        m_titles.erase(state);
    refreshContent();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(m_titles, state);
}

void Button::setTitleColor(std::optional<Color> color, unsigned state) {
    if (color)
        m_titleColors[state] = *color;
    else
        m_titleColors.erase(state);
    refreshContent();
}

std::optional<Color> Button::titleColorForState(unsigned state) const {
    return lookup(m_titleColors, state);
}

void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
    if (image)
        m_images[state] = std::move(image);
    else
        m_images.erase(state);
    refreshContent();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const {
    return lookup(m_images, state).value_or(nullptr);
}

// refreshContent does nothing with background images, so this setter does not call it.
void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
    if (image)
        m_backgroundImages[state] = std::move(image);
    else
        m_backgroundImages.erase(state);
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    return lookup(m_backgroundImages, state).value_or(nullptr);
}

bool Button::hasLookForState(unsigned state) const {
    // An entry counts when all its bits lie inside the state. For state 5, entries 1, 4 and 5
    // count, but entry 2 does not. The normal entry 0 would always match, so it is skipped. Titles
    // are not checked.
    const auto sets = [state](const auto& table) {
        for (const auto& entry : table)
            if (entry.first != ControlStateNormal && (entry.first & state) == entry.first)
                return true;
        return false;
    };
    return sets(m_titleColors) || sets(m_images) || sets(m_backgroundImages);
}

std::shared_ptr<Label> Button::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = std::make_shared<Label>();
        m_titleLabel->setTextAlignment(TextAlignment::Center);
        m_titleLabel->setFont(Font::systemFontOfSize(15.0));
        addSubview(m_titleLabel);
        // The null checks in refreshContent now see m_titleLabel set, so this call does not come
        // back here.
        refreshContent();
    }
    return m_titleLabel;
}

std::shared_ptr<ImageView> Button::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<ImageView>();
        // Index 0 places the image view below the title label and any other subviews.
        insertSubview(m_imageView, 0);
        refreshContent();
    }
    return m_imageView;
}

void Button::stateDidChange() {
    refreshContent();
}

void Button::refreshContent() {
    // Subviews are made only when some state has a title or an image. Once made they stay, even
    // after the entries are erased, and then show an empty title or a null image.
    if (!m_titleLabel && !m_titles.empty())
        titleLabel();
    if (!m_imageView && !m_images.empty())
        imageView();
    if (m_titleLabel) {
        m_titleLabel->setText(currentTitle().value_or(std::string()));
        // Without a colour for the state or its fallbacks, a System button's title is blue and a
        // Custom one's is white.
        const Color fallback =
            m_type == ButtonType::System ? Color::colorWithRed(0.0, 0.48, 1.0, 1.0) : Color::whiteColor();
        m_titleLabel->setTextColor(titleColorForState(state()).value_or(fallback));
    }
    if (m_imageView)
        m_imageView->setImage(currentImage());
    setNeedsLayout();
}

void Button::layoutSubviews() {
    const Rect b = bounds();
    const auto image = m_imageView ? m_imageView->image() : nullptr;
    // The image is limited to the bounds on each axis separately, so its aspect ratio is not kept.
    const Size imageSize =
        image ? Size{std::min(image->size().width, b.width()), std::min(image->size().height, b.height())}
              : Size{};
    const std::string title = m_titleLabel ? m_titleLabel->text() : std::string();
    // The title may use only the width the image leaves over. An empty title takes no room.
    const Size titleSize = m_titleLabel && !title.empty()
                               ? m_titleLabel->sizeThatFits({b.width() - imageSize.width, 0.0})
                               : Size{};
    // Image and title side by side, centred together.
    const double left = (b.width() - imageSize.width - titleSize.width) / 2.0;
    if (m_imageView)
        m_imageView->setFrame(
            {left, (b.height() - imageSize.height) / 2.0, imageSize.width, imageSize.height});
    if (m_titleLabel)
        m_titleLabel->setFrame({left + imageSize.width, (b.height() - titleSize.height) / 2.0,
                                titleSize.width, titleSize.height});
}

// Ignores the proposed size. It adds the title width to the image width, takes the taller of the
// two heights and keeps the height at least 30. It uses the same 15-point system font that
// titleLabel sets. Example: an image 20×20 and a title 80×18 give 100×30.
Size Button::sizeThatFits(Size) const {
    Size result;
    if (auto image = currentImage())
        result = image->size();
    if (auto title = currentTitle(); title && !title->empty()) {
        const Size text = Font::systemFontOfSize(15.0).sizeOfText(*title, 0.0, 1);
        result.width += text.width;
        result.height = std::max(result.height, text.height);
    }
    return {result.width, std::max(result.height, 30.0)};
}

} // namespace platform
