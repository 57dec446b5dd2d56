/*
 * Gives the storyboard's scene builders their shared pieces: texts looked up in the main bundle's
 * localisation table, a root view sized to the screen that stretches with it, and the map type
 * toggle that both map tabs place in the bottom-right corner of the bounds they pass in.
 */
#include "app/storyboard/SceneSupport.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"

namespace scene {

std::string localized(const char* text) {
    return platform::Bundle::mainBundle().localizedString(text);
}

std::shared_ptr<platform::View> screenView(platform::SceneContext& context, const platform::Color& background) {
    auto view = std::make_shared<platform::View>(context.screenBounds());
    view->setBackgroundColor(background);
    view->setAutoresizingMask(kFlexibleSize);
    return view;
}

namespace {
constexpr const char* kMapTypeImageName = "MapTypeToggle";
constexpr const char* kMapTypeSelectedImageName = "MapTypeToggleSelected";
constexpr double kToggleSide = 36.0;
constexpr double kToggleMargin = 12.0;
} // namespace

// The toggle sits a margin in from the right and bottom edges, so for 320 by 480 bounds its frame
// is 272, 432, 36 by 36; the flexible left and top margins keep it in that corner when the bounds
// change.
std::shared_ptr<platform::Button> mapTypeToggle(const platform::Rect& bounds) {
    auto toggle = std::make_shared<platform::Button>(platform::Rect(bounds.width() - kToggleSide - kToggleMargin,
                                                                    bounds.height() - kToggleSide - kToggleMargin,
                                                                    kToggleSide, kToggleSide));
    toggle->setImage(platform::Image::imageNamed(kMapTypeImageName), platform::ControlStateNormal);
    toggle->setImage(platform::Image::imageNamed(kMapTypeSelectedImageName), platform::ControlStateSelected);
    toggle->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleTopMargin);
    return toggle;
}

} // namespace scene
