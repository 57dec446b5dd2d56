// The widget's build of the session operations: it stores and forgets the token like the app,
// but switches no screens, tells the service nothing at logout and shows no messages.
#include "service/API.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/security/KeychainItem.h"

void API::loginUserWithToken(const std::string& token) {
    keychain().setObject(token, platform::KeychainAttribute::ValueData);
    requestAuthForToken(token);
}

void API::logoutUser() {
    platform::UserDefaults appGroup(VELMORO_APP_GROUP);
    appGroup.removeObjectForKey(kWidgetVehicleKey);
    appGroup.synchronize();
    keychain().resetKeychainItem();
    // The bearer header stays until the widget next configures its requests.
}

void API::displayError(const std::string&) {}
