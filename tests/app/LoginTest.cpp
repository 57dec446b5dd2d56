// The login screen: validation and focus, the request it sends, its own message for a refused
// login, the button's spinner, and the session that a token starts.
#include "tests/app/AppFixture.h"

#include "app/screens/MainViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/kit/LoadingButton.h"
#include "service/API.h"
#include "tests/support/LocalHttpServer.h"

using namespace platform;

namespace {

// The screen's own text for a refused login. The toast is compared with it word for word.
constexpr const char* kSignInFailed =
    "Unable to sign in - please verify your logon credentials and try again";

// Each test starts on an installation that has started before, past the launch wait, with the
// login screen as root.
class LoginScreen : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        markStartedBefore();
        launchPastTheWait();
        login = root<LoginViewController>();
        ASSERT_TRUE(login);
    }

    // Points the app at the test server, whose token path answers as told.
    void answerLoginsWith(LocalHttpServer::Response response) {
        // The base URL is set on every call. The handler captures response by copy, so each call
        // can give a new answer for later requests.
        API::setAPIBaseURLWithString(server.baseURL());
        server.setHandler("/token", [response](const auto&) { return response; });
    }

    std::shared_ptr<TextField> userNameField() const { return login->loginTextField.lock(); }
    std::shared_ptr<TextField> passwordField() const { return login->passwordTextField.lock(); }
    std::shared_ptr<LoadingButton> button() const { return login->loginButton.lock(); }

    void waitForTheSpinnerToStop() {
        // runUntil fails the test if the spinner never stops. runUntilIdle then lets work queued
        // by the answer, such as toasts, finish before the checks.
        ASSERT_TRUE(ui.runUntil([&] { return !button()->isLoading(); }));
        ui.runUntilIdle();
    }

    std::shared_ptr<LoginViewController> login;
    LocalHttpServer server;
};

TEST_F(LoginScreen, anEmptyFieldTakesTheFocusAndNothingIsSent) {
    struct Case {
        const char* userName;
        const char* password;
        bool userNameFocused;
    };
    // An empty user name takes the focus even when the password is empty too. Only a filled user
    // name with an empty password sends the focus to the password.
    const Case cases[] = {{"", "", true}, {"", "secret", true}, {"demo", "", false}};
    answerLoginsWith(LocalHttpServer::Response::json("{}", 500));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.userName) + "/" + c.password);
        userNameField()->setText(c.userName);
        passwordField()->setText(c.password);
        // endEditing clears the focus first, so the focus seen after the tap comes from the button
        // alone.
        ui.window()->endEditing(true);
        ASSERT_TRUE(ui.tap(button()));
        EXPECT_EQ(userNameField()->isFirstResponder(), c.userNameFocused);
        EXPECT_EQ(passwordField()->isFirstResponder(), !c.userNameFocused);
        EXPECT_FALSE(button()->isLoading());
    }
    // Lets any request that may have started finish before counting, so the zero count below means
    // nothing was sent, not that nothing had arrived yet.
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(LoginScreen, returnInTheUserNameMovesOnAndNeverSends) {
    answerLoginsWith(LocalHttpServer::Response::json("{}", 500));
    passwordField()->setText("secret");
    ASSERT_TRUE(ui.typeText(userNameField(), "demo", true));
    EXPECT_TRUE(passwordField()->isFirstResponder());
    EXPECT_FALSE(button()->isLoading());
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(server.requestCount(), 0u);
}

// The texts go as typed, spaces included, with the device's identifier; the keyboard goes down.
TEST_F(LoginScreen, returnInThePasswordSendsTheFormAsTyped) {
    answerLoginsWith(LocalHttpServer::Response::json("{}", 400));
    // The user name is two spaces and the password starts with a space. Neither is trimmed, and
    // return still sends the form.
    ASSERT_TRUE(ui.typeText(userNameField(), "  "));
    ASSERT_TRUE(ui.typeText(passwordField(), " p&ss", true));
    EXPECT_TRUE(button()->isLoading());
    EXPECT_FALSE(ui.window()->isKeyboardVisible());
    waitForTheSpinnerToStop();

    ASSERT_EQ(server.requestCount(), 1u);
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/token?grant_type=password");
    // The form is encoded with a space as %20 and & as %26, in the order password, uid, username,
    // with the device's vendor identifier as uid.
    EXPECT_EQ(request.body,
              "password=%20p%26ss&uid=" + Device::current().identifierForVendor() + "&username=%20%20");
    // The password is never written to the log.
    for (const auto& line : Log::capturedLines())
        EXPECT_EQ(line.find("p&ss"), std::string::npos) << line;
}

TEST_F(LoginScreen, aRefusedLoginShowsItsOwnMessageAndKeepsTheTexts) {
    // A wrong password gets the screen's own message with square corners for 3 seconds. The typed
    // texts stay, the login screen stays root and no session starts.
    signInWith("demo", "wrong");
    EXPECT_TRUE(button()->isLoading());
    waitForTheSpinnerToStop();

    const auto toasts = ui.toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, kSignInFailed);
    EXPECT_FALSE(toasts[0].roundedCorners);
    EXPECT_EQ(toasts[0].seconds, 3.0);
    EXPECT_EQ(userNameField()->text(), "demo");
    EXPECT_EQ(passwordField()->text(), "wrong");
    EXPECT_TRUE(root<LoginViewController>());
    EXPECT_FALSE(API::isLogged());
}

// 401 and 403 come while no session is held: nothing is shown. Other failures show the service
// client's message (rounded corners); the spinner stops in every case.
TEST_F(LoginScreen, otherFailuresShowOnlyTheServiceClientsMessage) {
    struct Case {
        int status;
        std::optional<std::string> message;
    };
    const Case cases[] = {{401, std::nullopt},
                          {403, std::nullopt},
                          {500, "An unexpected error occurred, please try again"},
                          {200, "The data returned by the server is incorrect, please try again"}};
    userNameField()->setText("demo");
    passwordField()->setText("demo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Clears the previous case's toasts so that each case checks only its own.
        Toast::clearShownToasts();
        // The 200 answer lacks its token.
        answerLoginsWith(LocalHttpServer::Response::json(
            R"({"total":1,"error":{"code":200,"description":"OK"}})", c.status));
        // Counting from the previous total proves that each tap sends exactly one request.
        const size_t sent = server.requestCount();
        ASSERT_TRUE(ui.tap(button()));
        EXPECT_TRUE(button()->isLoading());
        waitForTheSpinnerToStop();
        EXPECT_EQ(server.requestCount(), sent + 1);
        const auto toasts = ui.toasts();
        if (!c.message) {
            EXPECT_TRUE(toasts.empty());
        } else {
            ASSERT_EQ(toasts.size(), 1u);
            EXPECT_EQ(toasts[0].text, *c.message);
            EXPECT_TRUE(toasts[0].roundedCorners);
        }
        EXPECT_TRUE(root<LoginViewController>());
    }
}

TEST_F(LoginScreen, whileALoginIsInFlightFurtherTapsAndReturnsSendNothing) {
    API::setAPIBaseURLWithString(server.baseURL());
    // The stalled token path holds the first request open, so the tap and the return below come
    // while it is in flight and must add no request.
    server.stallPath("/token");
    signInWith("demo", "demo");
    ASSERT_TRUE(ui.runUntil([&] { return server.requestCount() == 1; }));

    ASSERT_TRUE(ui.tap(button()));
    ASSERT_TRUE(ui.typeText(passwordField(), "x", true));
    EXPECT_TRUE(button()->isLoading());

    // The handler becomes a 400 answer before the stall is released, so the single request ends
    // and the spinner can stop.
    server.setHandler("/token", [](const auto&) { return LocalHttpServer::Response::json("{}", 400); });
    server.releaseStalls();
    waitForTheSpinnerToStop();
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(LoginScreen, aTokenStartsTheSessionAndTheMainContainerReplacesTheScreen) {
    std::weak_ptr<LoginViewController> weakLogin = login;
    // Resetting the fixture's pointer leaves the weak one as the only link, which shows whether
    // the replaced screen is released.
    login.reset();
    signIn();
    EXPECT_TRUE(API::isLogged());
    const auto token = API::keychain().objectForKey(KeychainAttribute::ValueData);
    ASSERT_TRUE(token && !token->empty());
    // The token is stored in the keychain under ValueData and sent as "Bearer " followed by that
    // token on later requests.
    EXPECT_EQ(APIHTTPClient::requestHeaders().objectForKey("Authorization"), "Bearer " + *token);
    EXPECT_TRUE(ui.toasts().empty());
    // The replaced login screen is released once its request has completed.
    EXPECT_TRUE(weakLogin.expired());
}

} // namespace
