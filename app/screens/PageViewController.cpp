#include "app/screens/PageViewController.h"

#include "platform/foundation/Device.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

constexpr const char* kMenuImageName = "NavMenu";
constexpr const char* kBackImageName = "NavBack";

// A device that cannot tell its idiom counts as a phone.
bool isPhone() {
    return platform::Device::current().userInterfaceIdiom() != platform::UserInterfaceIdiom::Pad;
}

// The bar buttons show their images in their own colours, not tinted by the bar.
std::shared_ptr<platform::Image> barImage(const char* name) {
    auto image = platform::Image::imageNamed(name);
    return image ? image->imageWithRenderingMode(platform::ImageRenderingMode::AlwaysOriginal) : nullptr;
}

} // namespace

void PageViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (!isPhone())
        return;
    auto container = platform::RevealViewController::revealViewControllerOf(*this);
    if (!container)
        return;
    container->tapGestureRecognizer();
    // Only the root of the front stack drags the menu open; pushed screens keep the drag for going back.
    auto navigation = navigationController();
    if (navigation && navigation->viewControllers().size() == 1)
        container->panGestureRecognizer();
    container->setDraggableBorderWidth(kDraggableBorderWidth);
}

void PageViewController::showMenuButton() {
    if (!isPhone())
        return;
    auto self = std::static_pointer_cast<PageViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withImage(
        barImage(kMenuImageName), platform::BarButtonItemStyle::Plain, self, &PageViewController::showMenu));
}

void PageViewController::showMenu(const platform::Sender&) {
    if (auto container = platform::RevealViewController::revealViewControllerOf(*this))
        container->revealToggleAnimated(true);
}

void PageViewController::showBackButton() {
    auto self = std::static_pointer_cast<PageViewController>(shared_from_this());
    navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withImage(
        barImage(kBackImageName), platform::BarButtonItemStyle::Plain, self, &PageViewController::goBack));
}

void PageViewController::goBack(const platform::Sender&) {
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}
