// The app's build of the session operations: it switches between the main and the login screen
// as the session begins and ends, tells the service of a logout and shows messages as toasts.
#include "service/API.h"

#include "app/session/MainOrLoginDelegate.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainItem.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toast.h"

namespace {

constexpr const char* kLogoutPath = "/logout";
constexpr const char* kUidParameter = "uid";
constexpr int64_t kLogoutClaimedStatus = 400;
constexpr double kMessageSeconds = 3.0;

void showMainOrLogin() {
    const auto delegate =
        std::dynamic_pointer_cast<MainOrLoginDelegate>(platform::Application::sharedApplication().delegate());
    if (delegate)
        delegate->showMainOrLogin();
}

} // namespace

void API::loginUserWithToken(const std::string& token) {
    keychain().setObject(token, platform::KeychainAttribute::ValueData);
    requestAuthForToken(token);
    showMainOrLogin();
}

void API::logoutUser() {
    // Sent first but built later, so it still carries the token of the session it ends.
    postWithPath(
        kLogoutPath, {{kUidParameter, platform::Device::current().identifierForVendor()}}, nullptr,
        {kLogoutClaimedStatus},
        [](const std::shared_ptr<APIResponse>&, ResponseKind, int64_t, const platform::ErrorPtr&) {});
    platform::UserDefaults appGroup(VELMORO_APP_GROUP);
    appGroup.removeObjectForKey(kWidgetVehicleKey);
    appGroup.synchronize();
    keychain().resetKeychainItem();
    showMainOrLogin();
}

void API::displayError(const std::string& message) {
    platform::Toast::show(message, kMessageSeconds, true);
}
