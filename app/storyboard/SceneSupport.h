#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// What the storyboard's scene groups share: the screen's frame, margins and the localised texts.
namespace scene {

inline constexpr double kStatusBarHeight = 20.0;
inline constexpr double kMargin = 20.0;
inline constexpr double kControlHeight = 44.0;
inline constexpr unsigned kFlexibleSize =
    platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;

// A text of the scenes through the bundle's localisation table.
std::string localized(const char* text);

// A scene's root view over the whole screen.
std::shared_ptr<platform::View> screenView(platform::SceneContext& context, const platform::Color& background);

// The map type toggle of the Live and Map tabs, in the same corner of both maps; the scene adds
// its action.
std::shared_ptr<platform::Button> mapTypeToggle(const platform::Rect& bounds);

} // namespace scene
