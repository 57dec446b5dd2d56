#pragma once

#include "app/screens/BaseViewController.h"
#include "platform/kit/LoadingButton.h"
#include "platform/ui/TextField.h"

#include <memory>

// The login screen: a user name and a password sent with the device's identifier to the token
// endpoint; the token that comes back starts the session. The password lives only in its field
// and in the request.
class LoginViewController : public BaseViewController, public platform::TextFieldDelegate {
public:
    void viewDidLoad() override;
    void onLoginClick(const platform::Sender& sender);
    bool textFieldShouldReturn(const std::shared_ptr<platform::TextField>& textField) override;

    std::weak_ptr<platform::TextField> loginTextField;
    std::weak_ptr<platform::TextField> passwordTextField;
    // Its loading flag marks a login in flight.
    std::weak_ptr<platform::LoadingButton> loginButton;

    static constexpr const char* kTokenPath = "/token?grant_type=password";
    static constexpr const char* kSignInFailedMessage =
        "Unable to sign in - please verify your logon credentials and try again";
    static constexpr int64_t kClaimedStatus = 400;
    static constexpr double kButtonCornerRadius = 5.0;
};
