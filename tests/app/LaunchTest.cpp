// The app's start: the first-run reset, the terms on the first start, the launch wait on later
// ones, the launch images, and the look set up at launch.
#include "tests/app/AppFixture.h"

#include "app/screens/EmptyViewController.h"
#include "app/screens/LaunchViewController.h"
#include "app/screens/MainViewController.h"
#include "app/screens/TermsViewController.h"
#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateDirectory.h"
#include "platform/kit/CrashReporter.h"
#include "platform/kit/ProgressOverlay.h"
#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "service/API.h"
#include "platform/security/KeychainItem.h"
#include "tests/support/KitDriver.h"
#include "tests/support/LockHeldElsewhere.h"

#include <nlohmann/json.hpp>

#include <filesystem>

using namespace platform;

namespace {

using AppLaunch = AppTest;

std::optional<std::string> storedTermsAccepted() {
    return UserDefaults::standardUserDefaults()->stringForKey(kTermsAcceptedKey);
}

// What the platform logged of presentations it refused since the log was last cleared.
std::vector<std::string> refusedPresentations() {
    std::vector<std::string> refused;
    for (const auto& line : Log::capturedLines())
        if (line.find("cannot present") != std::string::npos)
            refused.push_back(line);
    return refused;
}

TEST_F(AppLaunch, firstStartShowsTheTermsAtOnceAndAgreeingLeadsToTheLoginScreen) {
    // A token left in the shared keychain by an earlier installation.
    storeToken("token-of-an-earlier-installation");
    Log::clearCapture();
    launch();
    EXPECT_FALSE(API::isLogged());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey(kFirstRunKey), "FirstRun");

    ui.advance(Window::kPresentationDuration);
    auto terms = ui.top<TermsViewController>();
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->modalPresentationStyle(), ModalPresentationStyle::FullScreen);
    EXPECT_EQ(terms->tosWebView.lock()->pageTitle(), "Terms of Service");
    EXPECT_EQ(storedTermsAccepted(), std::nullopt);

    ASSERT_TRUE(ui.tap(buttonTitled("I agree")));
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(root<LoginViewController>());
    EXPECT_TRUE(ui.presentedViewControllers().empty());
    EXPECT_EQ(storedTermsAccepted(), "TermsAccepted");
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::LightContent);
    // The launch screen shows again while the terms go: it does not ask for them a second time.
    ui.runUntilIdle();
    EXPECT_EQ(refusedPresentations(), std::vector<std::string>{});
}

// A first start while another process holds the defaults lock and the keychain lock: the earlier
// installation's session ends at once, its token is deleted only under the keychain lock, and the
// first-run mark is stored once the defaults lock is free, so the next start does not reset again.
TEST_F(AppLaunch, firstStartWhileAnotherProcessHoldsTheLocksFinishesTheFirstRunOnceTheyAreFree) {
    const ShortLockWait shortWait(0.02);
    storeToken("token-of-an-earlier-installation");
    const auto keychain = API::keychain();
    const auto tokenFile = KeychainItem::pathForItem(keychain.identifier(), keychain.accessGroup());
    const auto tokenBefore = readFile(tokenFile);
    ASSERT_TRUE(tokenBefore);
    const auto defaultsFile = UserDefaults::standardUserDefaults()->filePath();
    const auto markStored = [&] {
        return UserDefaults(defaultsFile.stem().string()).stringForKey(kFirstRunKey) == "FirstRun";
    };
    // The start reads the keychain after the reset, which stores an item without a secret.
    const auto tokenGone = [&] {
        const auto text = readFile(tokenFile);
        if (!text)
            return true;
        const auto item = nlohmann::json::parse(*text, nullptr, false);
        return item.is_object() && item.value("valueData", std::string("?")).empty();
    };
    LockHeldElsewhere holder({defaultsFile.string() + ".lock",
                              KeychainItem::directoryForAccessGroup(keychain.accessGroup()) / ".lock"});
    ASSERT_TRUE(holder.held());

    launch();
    EXPECT_FALSE(API::isLogged());
    ui.advance(5.0);
    EXPECT_EQ(readFile(tokenFile), tokenBefore) << "the token was touched without its lock";
    EXPECT_FALSE(markStored());

    holder.release();
    EXPECT_TRUE(ui.runUntil([&] {
        ui.advance(0.5);
        return markStored() && tokenGone();
    })) << "first-run mark stored: "
        << markStored() << ", token left: " << !tokenGone();
    EXPECT_FALSE(API::isLogged());
}

TEST_F(AppLaunch, onATabletTheTermsAreAFormSheetOverTheLaunchScreen) {
    launch("pad");
    ui.advance(Window::kPresentationDuration);
    auto terms = ui.top<TermsViewController>();
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
    ASSERT_TRUE(root<LaunchViewController>());
    EXPECT_TRUE(UiDriver::isVisible(root<LaunchViewController>()->launchImageView.lock()));

    ASSERT_TRUE(ui.tap(buttonTitled("I agree")));
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(root<LoginViewController>());
}

// Only the exact text counts as accepted; anything else shows the terms again.
TEST_F(AppLaunch, termsShowUnlessTheStoredValueIsExactlyTermsAccepted) {
    UserDefaults::standardUserDefaults()->setObject(std::string("termsaccepted"), kTermsAcceptedKey);
    launch();
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(ui.top<TermsViewController>());
}

TEST_F(AppLaunch, aTappedLinkInTheTermsOpensOutsideAndTheTermsStay) {
    launch();
    ui.advance(Window::kPresentationDuration);
    auto terms = ui.top<TermsViewController>();
    ASSERT_TRUE(terms);
    auto webView = terms->tosWebView.lock();
    const auto page = webView->request();
    ASSERT_TRUE(page);

    ASSERT_TRUE(kitdriver::clickLink(webView, "https://velmoro.example/privacy"));
    ASSERT_TRUE(kitdriver::clickLink(webView, "mailto:support@velmoro.example"));
    ui.runUntilIdle();
    EXPECT_EQ(ui.openedURLs(), (std::vector<std::string>{"https://velmoro.example/privacy",
                                                         "mailto:support@velmoro.example"}));
    EXPECT_EQ(webView->request()->url().absoluteString(), page->url().absoluteString());
    EXPECT_EQ(ui.top<TermsViewController>(), terms);

    ASSERT_TRUE(ui.tap(buttonTitled("I agree")));
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(root<LoginViewController>());
}

// Later starts keep the launch image for 3 seconds, then the root screen follows the session.
TEST_F(AppLaunch, laterStartsWaitThreeSecondsThenShowLoginOrMain) {
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        markStartedBefore();
        if (signedIn)
            storeToken("kept-token");
        launch();
        ASSERT_TRUE(root<LaunchViewController>());
        EXPECT_TRUE(ui.presentedViewControllers().empty());

        ui.advance(LaunchViewController::kLaunchWaitSeconds - 0.1);
        EXPECT_TRUE(root<LaunchViewController>());
        ui.advance(0.1);
        ASSERT_TRUE(ui.runUntil([&] { return !root<LaunchViewController>(); }));
        if (signedIn)
            EXPECT_TRUE(root<MainViewController>());
        else
            EXPECT_TRUE(root<LoginViewController>());
        API::keychain().resetKeychainItem();
    }
}

TEST_F(AppLaunch, firstRunWithAnyValueKeepsTheStoredToken) {
    UserDefaults::standardUserDefaults()->setObject(int64_t{0}, kFirstRunKey);
    UserDefaults::standardUserDefaults()->setObject(std::string(kTermsAcceptedKey), kTermsAcceptedKey);
    storeToken("kept-token");
    launch();
    EXPECT_TRUE(API::isLogged());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey(kFirstRunKey), 0);
}

TEST_F(AppLaunch, launchImagesFollowTheDeviceAndItsScreen) {
    struct Case {
        const char* profile;
        const char* image;
    };
    const Case cases[] = {{"phone-4", "640x960.png"},   {"phone", "640x1136.png"},
                          {"phone-47", "750x1334.png"}, {"phone-55", "1242x2208.png"},
                          {"pad", "1024x768.png"},      {"pad-retina", "2048x1536.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        ui.useDevice(c.profile);
        auto storyboard = Storyboard::storyboardWithName("Main");
        auto launchScreen = storyboard->instantiate<LaunchViewController>("LaunchVC");
        auto empty = storyboard->instantiate<EmptyViewController>("EmptyVC");
        ASSERT_TRUE(launchScreen && empty);
        launchScreen->view();
        empty->view();
        for (const auto& image :
             {launchScreen->launchImageView.lock()->image(), empty->launchImageView.lock()->image()}) {
            ASSERT_TRUE(image) << "the image file is missing";
            EXPECT_EQ(image->name(), c.image);
        }
    }
    // A device that does not tell its idiom is taken for a phone.
    ui.useDevice("phone");
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::Unspecified);
    EXPECT_EQ(LaunchViewController::launchImageName(), "640x1136.png");
    Device::current().setScreenBounds(414.0, 736.0);
    EXPECT_EQ(LaunchViewController::launchImageName(), "1242x2208.png");
}

TEST_F(AppLaunch, launchSetsUpTheServiceClientAndTheLookOfTheBars) {
    // An earlier launch in this process may have started them.
    CrashReporter::stop();
    NetworkActivityIndicatorManager::sharedManager().setEnabled(false);
    auto& reachability = NetworkReachabilityManager::sharedManager();
    reachability.stopMonitoring();
    reachability.overrideStatus(std::nullopt);
    ASSERT_FALSE(CrashReporter::isStarted());
    ASSERT_EQ(reachability.networkReachabilityStatus(), NetworkReachabilityManager::Status::Unknown);
    launch();
    EXPECT_TRUE(CrashReporter::isStarted());
    EXPECT_TRUE(NetworkActivityIndicatorManager::sharedManager().isEnabled());
    // Reachability is watched: the service's host, a loopback address here, is reported reachable.
    EXPECT_TRUE(ui.runUntil([&] { return reachability.isReachable(); }));
    EXPECT_EQ(ProgressOverlay::backgroundColor(), Color::clearColor());
    EXPECT_EQ(ProgressOverlay::foregroundColor(), Color::whiteColor());

    const auto& appearance = NavigationBar::appearance();
    const Color bar = Color::colorWithRed(0.67, 0.76, 0.80, 1.0);
    EXPECT_EQ(appearance.barTintColor, bar);
    EXPECT_EQ(appearance.tintColor, Color::whiteColor());
    ASSERT_TRUE(appearance.titleTextAttributes);
    EXPECT_EQ(appearance.titleTextAttributes->foregroundColor, Color::whiteColor());
    ASSERT_TRUE(appearance.backIndicatorImage && *appearance.backIndicatorImage);
    EXPECT_EQ((*appearance.backIndicatorImage)->name(), "NavBack");
    ASSERT_TRUE(appearance.backIndicatorTransitionMaskImage && *appearance.backIndicatorTransitionMaskImage);
    EXPECT_EQ((*appearance.backIndicatorTransitionMaskImage)->name(), "NavBack");
    ASSERT_TRUE(appearance.shadowImage && *appearance.shadowImage);
    EXPECT_EQ((*appearance.shadowImage)->name(), "NavShadow");
    ASSERT_TRUE(appearance.backgroundImageDefault && *appearance.backgroundImageDefault);
    const auto& barImage = **appearance.backgroundImageDefault;
    EXPECT_EQ(barImage.fillColor(), bar);
    EXPECT_EQ(barImage.size(), (Size{1.0, 1.0}));
    EXPECT_EQ(barImage.scale(), 1.0);

    // Requests carry the bearer header of the stored token, here none.
    EXPECT_EQ(APIHTTPClient::requestHeaders().objectForKey("Authorization"), "Bearer ");
}

// From 8.0 on the appearance makes every bar opaque; before, each screen does it for its own bar.
TEST_F(AppLaunch, barsAreOpaqueThroughTheAppearanceFromVersionEightOn) {
    struct Case {
        const char* version;
        std::optional<bool> translucent;
    };
    const Case cases[] = {{"7.1", std::nullopt}, {"8.0", false}, {"10.0", false}, {"9.3", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        NavigationBar::resetAppearance();
        Device::current().setSystemVersion(c.version);
        delegate = std::make_shared<AppDelegate>();
        delegate->applicationDidFinishLaunchingWithOptions(Application::sharedApplication(), {});
        EXPECT_EQ(NavigationBar::appearance().translucent, c.translucent);
    }
}

} // namespace
