#include "app/storyboard/SceneSupport.h"

#include "platform/foundation/Bundle.h"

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

} // namespace scene
