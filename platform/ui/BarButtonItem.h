/*
 * Declares a bar item that holds its look (image, title, style, tint, width), an optional system
 * item and one target-action pair. The templated factories wrap a shared target and a member
 * function pointer into a TargetAction and forward to the non-template overloads, which are
 * defined elsewhere. m_systemItem has no public setter, so it is fixed by how the item is made.
 * The class derives from enable_shared_from_this, so shared_from_this works only on an item that a
 * shared_ptr owns.
 */
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/TargetAction.h"

#include <memory>
#include <optional>
#include <string>

namespace platform {

// Plain is the style a default-made item starts with, as the m_style initialiser shows.
enum class BarButtonItemStyle { Plain, Bordered, Done };

enum class BarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Refresh };

// A button of a navigation bar or toolbar: an image, a title or a system item, with a target and
// an action (the target held weakly). The sender of its action is a std::shared_ptr<BarButtonItem>.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    // A default-made item has no image, an empty title, Plain style, no system item, no tint and
    // zero width. It is enabled and has an empty TargetAction.
    BarButtonItem() = default;

    // T is the target's type and U is the class that declares the action, so the two may differ,
    // for example a derived target with a base-class action, as long as TargetAction::make accepts
    // the pair.
    template <class T, class U>
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                    const std::shared_ptr<T>& target,
                                                    void (U::*action)(const Sender&)) {
        // The image pointer is moved into the forwarded call, so only this function's own copy is
        // given up.
        return withImage(std::move(image), style, TargetAction::make(target, action));
    }
    template <class T, class U>
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, BarButtonItemStyle style,
                                                    const std::shared_ptr<T>& target,
                                                    void (U::*action)(const Sender&)) {
        return withTitle(title, style, TargetAction::make(target, action));
    }
    template <class T, class U>
    static std::shared_ptr<BarButtonItem> withBarButtonSystemItem(BarButtonSystemItem item,
                                                                  const std::shared_ptr<T>& target,
                                                                  void (U::*action)(const Sender&)) {
        return withBarButtonSystemItem(item, TargetAction::make(target, action));
    }
    // These overloads take a TargetAction that is already built, for example one from a plain
    // function. Each template overload above ends in one of them.
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image, BarButtonItemStyle style,
                                                    TargetAction action);
    static std::shared_ptr<BarButtonItem> withTitle(const std::string& title, BarButtonItemStyle style,
                                                    TargetAction action);
    static std::shared_ptr<BarButtonItem> withBarButtonSystemItem(BarButtonSystemItem item,
                                                                  TargetAction action);

    // Returns a reference to the stored pointer, which is null when no image is set.
    const std::shared_ptr<Image>& image() const { return m_image; }
    void setImage(std::shared_ptr<Image> image) { m_image = std::move(image); }
    // The item's title; a system item's own title when it has none ("Cancel", "Done"...).
    std::string title() const;
    void setTitle(const std::string& title) { m_title = title; }
    BarButtonItemStyle style() const { return m_style; }
    void setStyle(BarButtonItemStyle style) { m_style = style; }
    // Empty when no system item was given. No setter exists, so only the class's own members can
    // change it.
    const std::optional<BarButtonSystemItem>& systemItem() const { return m_systemItem; }
    bool isSpace() const;
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // An empty value means the item has no tint of its own.
    const std::optional<Color>& tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<Color> color) { m_tintColor = std::move(color); }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }

    // The reference stays valid until setTargetAction replaces the pair or the item is destroyed.
    const TargetAction& targetAction() const { return m_action; }
    // Replaces the whole pair, so the previous target and action are both dropped.
    void setTargetAction(TargetAction action) { m_action = std::move(action); }
    // What a tap on the enabled item does; false when it is disabled or its target is gone.
    bool sendAction();

private:
    std::shared_ptr<Image> m_image;
    std::string m_title;
    BarButtonItemStyle m_style = BarButtonItemStyle::Plain;
    std::optional<BarButtonSystemItem> m_systemItem;
    bool m_enabled = true;
    std::optional<Color> m_tintColor;
    double m_width = 0.0;
    // Empty in a default-made item until setTargetAction or a factory fills it.
    TargetAction m_action;
};

} // namespace platform
