/*
 * Checks the two fields, then posts the credentials with the vendor identifier to the token
 * endpoint; a returned token starts the session through API. A 400 reply shows the sign-in failure
 * toast. The login button's loading state blocks a second request and is cleared whatever the
 * outcome. Return in the user name field moves to the password field; Return anywhere else
 * submits.
 */
#include "app/screens/LoginViewController.h"

#include "model/TokenResponse.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "service/API.h"

namespace {

constexpr const char* kUserNameParameter = "username";
constexpr const char* kPasswordParameter = "password";
constexpr const char* kUidParameter = "uid";

std::string textOf(const std::weak_ptr<platform::TextField>& field) {
    auto strong = field.lock();
    return strong ? strong->text() : std::string();
}

void focus(const std::weak_ptr<platform::TextField>& field) {
    if (auto strong = field.lock())
        strong->becomeFirstResponder();
}

} // namespace

void LoginViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto button = loginButton.lock())
        button->layer().setCornerRadius(kButtonCornerRadius);
}

void LoginViewController::onLoginClick(const platform::Sender& sender) {
    auto button = loginButton.lock();
    // A tap while a request is in flight is ignored.
    if (button && button->isLoading())
        return;
    // Texts go as typed: nothing is trimmed, so spaces count as filled.
    const std::string userName = textOf(loginTextField);
    // An empty user name only focuses its field; nothing is sent.
    if (userName.empty()) {
        focus(loginTextField);
        return;
    }
    std::string password = textOf(passwordTextField);
    if (password.empty()) {
        focus(passwordTextField);
        return;
    }
    // The keyboard hides only once both fields passed.
    hideKeyboard(sender);
    if (button)
        button->setLoading(true);

    // The password is moved into the request, so no other copy stays in this method.
    API::Parameters params{{kUserNameParameter, userName},
                           {kPasswordParameter, std::move(password)},
                           {kUidParameter, platform::Device::current().identifierForVendor()}};
    // The completion keeps the screen until it has run, also when a new root replaced it.
    auto self = std::static_pointer_cast<LoginViewController>(shared_from_this());
    API::postWithPath(kTokenPath, params, TokenResponse::modelClass, {kClaimedStatus},
                      [self](const std::shared_ptr<APIResponse>& response, ResponseKind kind,
                             int64_t statusCode, const platform::ErrorPtr&) {
                          if (kind == ResponseKindOK) {
                              auto tokenResponse = std::dynamic_pointer_cast<TokenResponse>(response);
                              // An OK reply with no token starts no session; only the button is
                              // reset.
                              if (tokenResponse && tokenResponse->token)
                                  API::loginUserWithToken(tokenResponse->token->accessToken());
                          } else if (kind == ResponseKindHTTP && statusCode == kClaimedStatus) {
                              self->showErrorToast(
                                  platform::Bundle::mainBundle().localizedString(kSignInFailedMessage));
                          }
                          // The button is reset on every outcome, so another login becomes
                          // possible.
                          if (auto button = self->loginButton.lock())
                              button->setLoading(false);
                      });
}

bool LoginViewController::textFieldShouldReturn(const std::shared_ptr<platform::TextField>& textField) {
    // Return from any field other than the user name field submits, with that field as the sender.
    if (textField && textField == loginTextField.lock())
        focus(passwordTextField);
    else
        onLoginClick(textField);
    return true;
}
