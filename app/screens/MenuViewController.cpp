/*
 * Connects the menu's actions to the reveal container. Each show action instantiates a storyboard
 * scene, wraps it in a BaseNavigationController and pushes it animated as the new front. On phones
 * the front view stops taking touches as the menu is about to appear and takes them again as it
 * leaves. Logging out first shows a confirmation alert with this screen as its delegate.
 */
#include "app/screens/MenuViewController.h"

#include "app/AppDelegate.h"
#include "app/screens/BaseNavigationController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "service/API.h"

namespace {

std::string localized(const char* text) {
    return platform::Bundle::mainBundle().localizedString(text);
}

} // namespace

void MenuViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    setFrontTakesTouches(false);
}

void MenuViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    setFrontTakesTouches(true);
}

void MenuViewController::setFrontTakesTouches(bool takesTouches) {
    // A device that cannot tell its idiom counts as a phone.
    if (platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        return;
    // On a phone the front screen is found through the reveal container this menu sits in.
    auto container = platform::RevealViewController::revealViewControllerOf(*this);
    auto front = container ? container->frontViewController() : nullptr;
    // viewIfLoaded changes only a view that already exists, so the front is never loaded just to
    // switch its touches.
    if (auto view = front ? front->viewIfLoaded() : nullptr)
        view->setUserInteractionEnabled(takesTouches);
}

void MenuViewController::showControllerWithStoryboardId(const std::string& storyboardId) {
    auto container = platform::RevealViewController::revealViewControllerOf(*this);
    auto board = storyboard();
    // Without a container or a storyboard no action can change the front.
    if (!container || !board)
        return;
    // A screen the storyboard does not hold leaves the front as it is (the storyboard logs it).
    auto screen = board->instantiateViewControllerWithIdentifier(storyboardId);
    if (!screen)
        return;
    container->pushFrontViewController(
        platform::NavigationController::withRootViewController<BaseNavigationController>(screen), true);
}

void MenuViewController::showVehicles(const platform::Sender&) {
    showControllerWithStoryboardId(kVehiclesSceneIdentifier);
}

void MenuViewController::showAccount(const platform::Sender&) {
    showControllerWithStoryboardId(kAccountSceneIdentifier);
}

void MenuViewController::logout(const platform::Sender&) {
    auto self = std::static_pointer_cast<MenuViewController>(shared_from_this());
    // The answer comes back through alertView, since this screen is the alert's delegate.
    auto alert = std::make_shared<platform::AlertView>(
        localized(kConfirmationTitle), localized(kConfirmationMessage), self, localized(kCancelTitle),
        std::vector<std::string>{localized(kLogOutTitle)});
    alert->show();
}

void MenuViewController::showAbout(const platform::Sender&) {
    showControllerWithStoryboardId(kAboutSceneIdentifier);
}

void MenuViewController::alertView(const std::shared_ptr<platform::AlertView>&, long buttonIndex) {
    // Only the Log out button's index logs out; Cancel or any other index does nothing.
    if (buttonIndex == kLogOutButtonIndex)
        API::logoutUser();
}
