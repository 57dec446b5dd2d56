/*
 * Prepares the app at launch, puts the right root screen in the window, and answers chooser URLs.
 * At launch it starts the crash reporter and, on a first run, clears the stored keychain item. It
 * then points the API at the current base URL and styles the navigation bars and progress overlay.
 * showMainOrLogin builds the login scene, or a main container whose vehicle list sits in a
 * BaseNavigationController. On tablets that list is the rear screen beside an empty front; on
 * phones it is the front with the menu behind. m_showChooser carries a chooser request that
 * applicationOpenURL could not act on yet into the next main container built.
 */
#include "app/AppDelegate.h"

#include "app/screens/BaseNavigationController.h"
#include "app/screens/MainViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/CrashReporter.h"
#include "platform/kit/ProgressOverlay.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "service/API.h"
#include "service/ServiceBaseURL.h"

namespace {

constexpr const char* kBackImageName = "NavBack";
constexpr const char* kShadowImageName = "NavShadow";
// From this system version on the appearance proxy makes every navigation bar opaque.
constexpr float kOpaqueBarsSystemVersion = 8.0f;

// The size check comes first so the compare never starts before the text. For example,
// "open/vehicles" (13 characters) with the ending "vehicles" (8) is compared from position 5. An
// empty ending matches any text.
bool endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The screen in a new navigation controller; nothing when the storyboard had no such screen.
std::shared_ptr<platform::ViewController>
inNavigation(const std::shared_ptr<platform::ViewController>& screen) {
    if (!screen)
        return nullptr;
    // Wrapping in BaseNavigationController gives the stack white status-bar text.
    return platform::NavigationController::withRootViewController<BaseNavigationController>(screen);
}

} // namespace

bool AppDelegate::applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                           const platform::LaunchOptions&) {
    platform::CrashReporter::start();

    // A new installation starts signed out, even when the shared keychain still holds the token
    // of an earlier one.
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // The marker is written and synchronised before the keychain reset, so every later launch
    // finds the key and keeps the stored token.
    if (!defaults->objectForKey(kFirstRunKey)) {
        defaults->setObject(std::string(kFirstRunKey), kFirstRunKey);
        defaults->synchronize();
        API::keychain().resetKeychainItem();
    }

    // No chooser request is pending at launch; applicationOpenURL may set one before the first
    // showMainOrLogin.
    m_showChooser = false;
    // The build's address, or the one main took from the environment before the application
    // started.
    API::setAPIBaseURLWithString(ServiceBaseURL::current());
    API::configureRequest();
    styleNavigationBars();

    // A clear background with white foreground for the progress overlay.
    platform::ProgressOverlay::setBackgroundColor(platform::Color::clearColor());
    platform::ProgressOverlay::setForegroundColor(platform::Color::whiteColor());
    return true;
}

// Sets the shared navigation-bar appearance: the bar colour as tint and as a 1×1 background image,
// white buttons and titles, the named back and shadow images. A system version string such as
// "8.1" reads as 8.1, which is at least 8.0, so those bars are made opaque here.
void AppDelegate::styleNavigationBars() {
    const auto barImage = platform::Image::imageWithColor(kBarColor, {1.0, 1.0}, 1.0);
    auto& appearance = platform::NavigationBar::appearance();
    appearance.setBarTintColor(kBarColor);
    appearance.setTintColor(platform::Color::whiteColor());
    appearance.setTitleTextAttributes({platform::Color::whiteColor(), std::nullopt});
    appearance.setBackIndicatorImage(platform::Image::imageNamed(kBackImageName));
    // The same image serves as the back indicator and as its transition mask.
    appearance.setBackIndicatorTransitionMaskImage(platform::Image::imageNamed(kBackImageName));
    appearance.setBackgroundImage(barImage, platform::BarMetrics::Default);
    appearance.setShadowImage(platform::Image::imageNamed(kShadowImageName));
    // Below that version every screen makes its own bar opaque when its view loads.
    if (platform::floatValue(platform::Device::current().systemVersion()) >= kOpaqueBarsSystemVersion)
        appearance.setTranslucent(false);
}

void AppDelegate::showMainOrLogin() {
    auto window = this->window();
    auto storyboard = platform::Storyboard::storyboardWithName(kMainStoryboardName);
    // Without a window or the storyboard the current root stays as it is.
    if (!window || !storyboard)
        return;

    if (!API::isLogged()) {
        window->setRootViewController(
            storyboard->instantiateViewControllerWithIdentifier(kLoginSceneIdentifier));
        return;
    }

    // When the main scene cannot be made as a MainViewController, the root is left unchanged and
    // only a log line records it.
    auto main = storyboard->instantiate<MainViewController>(kMainSceneIdentifier);
    if (!main) {
        platform::Log::write("The storyboard has no main container");
        return;
    }
    // The pending chooser request goes to this container and is cleared, so it is used once.
    main->setShowChooser(m_showChooser);
    m_showChooser = false;

    if (platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
        // On a tablet the vehicle list stays visible beside the front screen, 300 points wide.
        main->setRearViewRevealWidth(kTabletRearWidth);
        main->setRearViewController(
            inNavigation(storyboard->instantiateViewControllerWithIdentifier(kVehiclesSceneIdentifier)));
        auto empty = storyboard->instantiateViewControllerWithIdentifier(kEmptySceneIdentifier);
        main->setFrontViewController(empty);
        // Asking for the container's view runs its own set-up before its width is read.
        const auto containerBounds = main->view()->bounds();
        if (empty) {
            auto emptyView = empty->view();
            auto frame = emptyView->frame();
            // The empty front fills what the rear leaves: a container 1024 wide gives 1024 − 300 =
            // 724 wide, at the container's full height.
            frame.size = {containerBounds.width() - main->rearViewRevealWidth(), containerBounds.height()};
            emptyView->setFrame(frame);
        }
    } else {
        // On a phone the vehicle list is the front screen and the menu lies behind it.
        main->setFrontViewController(
            inNavigation(storyboard->instantiateViewControllerWithIdentifier(kVehiclesSceneIdentifier)));
        main->setRearViewController(
            storyboard->instantiateViewControllerWithIdentifier(kMenuSceneIdentifier));
    }
    // The container becomes the root only after both of its screens are set.
    window->setRootViewController(main);
}

// Handles only URLs whose text ends in kChooserURLSuffix; any other URL returns false.
bool AppDelegate::applicationOpenURL(platform::Application&, const std::string& url, const std::string&,
                                     const std::any&) {
    if (!endsWith(url, kChooserURLSuffix))
        return false;
    auto window = this->window();
    if (auto main =
            std::dynamic_pointer_cast<MainViewController>(window ? window->rootViewController() : nullptr)) {
        m_showChooser = false;
        main->performSegueWithIdentifier(kChooseSegueIdentifier, shared_from_this());
        return true;
    }
    // Under a login screen or with no window, the request waits in m_showChooser for the next
    // showMainOrLogin.
    m_showChooser = true;
    return true;
}
