/*
 * Gives each app test a fresh installation and a running fleet service. SetUp clears the stored
 * defaults, the app group's widget vehicle, the keychain token and the request headers, pins
 * reachability to Wi-Fi, registers the storyboard and starts the server, failing the test if it
 * cannot. launch() then starts the app on a chosen device and points the API client at the server,
 * and the sign-in helpers drive the login screen that follows the launch wait. TearDown lets any
 * pending launch wait and transitions finish before it stops the server and drops the reachability
 * override, so nothing runs on into the next test.
 */
#include "tests/app/AppFixture.h"

#include "app/screens/LaunchViewController.h"
#include "app/screens/MainViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "app/storyboard/MainStoryboard.h"
#include "service/API.h"

using namespace platform;

void AppTest::SetUp() {
    auto defaults = UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kFirstRunKey);
    defaults->removeObjectForKey(kTermsAcceptedKey);
    appGroup().removeObjectForKey(kWidgetVehicleKey);
    API::keychain().resetKeychainItem();
    APIHTTPClient::requestHeaders().removeAllObjects();
    NetworkReachabilityManager::sharedManager().overrideStatus(
        NetworkReachabilityManager::Status::ReachableViaWiFi);
    registerMainStoryboard();

    // Port 0 is passed to the server. The URL actually used is read back through baseURL() in
    // launch().
    fleet::FleetSettings settings;
    settings.port = 0;
    settings.vehicleCount = 3;
    settings.threads = 4;
    settings.logRequests = false;
    service = std::make_unique<fleet::FleetServer>(settings);
    std::string error;
    ASSERT_TRUE(service->start(error)) << error;
}

void AppTest::TearDown() {
    // A launch wait still running would end in a later test: let it end here.
    if (root<LaunchViewController>() && UserDefaults::standardUserDefaults()->stringForKey(
                                            kTermsAcceptedKey) == std::string(kTermsAcceptedKey)) {
        ui.advance(LaunchViewController::kLaunchWaitSeconds);
        EXPECT_TRUE(ui.runUntil([&] { return !root<LaunchViewController>(); }));
    }
    // A presentation still sliding in holds its window until it ends.
    if (auto window = ui.window())
        window->finishTransitions();
    ui.runUntilIdle();
    service->stop();
    NetworkReachabilityManager::sharedManager().overrideStatus(std::nullopt);
}

void AppTest::launch(const std::string& device, std::optional<std::string> url) {
    ui.useDevice(device);
    delegate = std::make_shared<AppDelegate>();
    ApplicationInfo info;
    info.mainStoryboardName = kMainStoryboardName;
    info.urlScheme = kAppURLScheme;
    ui.launch(delegate, info, std::move(url));
    // Nothing has been sent yet: the first request follows the launch screen at the earliest.
    API::setAPIBaseURLWithString(service->baseURL());
}

void AppTest::markStartedBefore() {
    auto defaults = UserDefaults::standardUserDefaults();
    // The stored value equals the key, which is what the check in TearDown looks for.
    defaults->setObject(std::string(kFirstRunKey), kFirstRunKey);
    defaults->setObject(std::string(kTermsAcceptedKey), kTermsAcceptedKey);
}

void AppTest::storeToken(const std::string& token) {
    API::keychain().setObject(token, KeychainAttribute::ValueData);
}

void AppTest::launchPastTheWait(const std::string& device) {
    launch(device);
    ASSERT_TRUE(root<LaunchViewController>());
    ui.advance(LaunchViewController::kLaunchWaitSeconds);
    ASSERT_TRUE(ui.runUntil([&] { return !root<LaunchViewController>(); }));
}

void AppTest::signInWith(const std::string& userName, const std::string& password) {
    auto login = root<LoginViewController>();
    ASSERT_TRUE(login);
    ASSERT_TRUE(ui.typeText(login->loginTextField.lock(), userName));
    ASSERT_TRUE(ui.typeText(login->passwordTextField.lock(), password));
    ASSERT_TRUE(ui.tap(login->loginButton.lock()));
}

void AppTest::signIn() {
    signInWith(fleet::FleetSettings::kDefaultUserName, fleet::FleetSettings::kDefaultPassword);
    ASSERT_TRUE(ui.runUntil([&] { return root<MainViewController>() != nullptr; }));
    ui.runUntilIdle();
}

UserDefaults& AppTest::appGroup() {
    // There is one instance per process, shared by all tests, which is why SetUp removes the
    // widget vehicle key each time.
    static UserDefaults defaults(VELMORO_APP_GROUP);
    return defaults;
}

std::vector<std::string> AppTest::toastTexts() const {
    std::vector<std::string> texts;
    for (const auto& toast : ui.toasts())
        texts.push_back(toast.text);
    return texts;
}

std::shared_ptr<Button> AppTest::buttonTitled(const std::string& title) const {
    // Returns the first visible button with exactly that title, in the order visibleViews gives,
    // or null when none matches.
    for (const auto& button : ui.visibleViews<Button>())
        if (button->currentTitle() == title)
            return button;
    return nullptr;
}
