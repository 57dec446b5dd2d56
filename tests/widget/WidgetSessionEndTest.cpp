// A 401 or 403 answer while logged in ends the login for the widget and the app alike.
#include "tests/widget/WidgetFixture.h"

#include "platform/security/KeychainItem.h"

using platform::UpdateResult;

namespace {

using WidgetSessionEnd = WidgetTest;

// What the app finds the next time it looks, from a process of its own.
bool appFindsASession() {
    return inOtherProcess([] {
               platform::KeychainItem item(kTokenKeychainIdentifier, VELMORO_KEYCHAIN_ACCESS_GROUP);
               return !item.objectForKey(platform::KeychainAttribute::ValueData).value_or("").empty();
           }) == 0;
}
bool appFindsAWidgetVehicle() {
    return inOtherProcess([] {
               return platform::UserDefaults(VELMORO_APP_GROUP).objectForKey(kWidgetVehicleKey).has_value();
           }) == 0;
}

TEST_F(WidgetSessionEnd, anUnauthorisedAnswerOnAppearingEndsTheLoginForTheAppToo) {
    for (int status : {401, 403}) {
        SCOPED_TRACE(status);
        startFresh();
        logInInTheApp();
        chooseWidgetVehicleInTheApp(int64_t{kVehicle});
        loadWidget();
        showWidgetAndWait();
        const Meter shown = meter();
        ASSERT_TRUE(appFindsASession());
        ASSERT_TRUE(appFindsAWidgetVehicle());

        ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"status", status}}));
        widget->loadData();
        waitForLoad();
        EXPECT_EQ(infoText(), "Unable to update vehicle data");
        EXPECT_FALSE(appFindsASession());
        EXPECT_FALSE(appFindsAWidgetVehicle());
        // The service is not told, and the widget shows the change only when it next chooses its state.
        EXPECT_TRUE(fleet->requestsTo("/logout").empty());
        EXPECT_TRUE(showsState(kVehicleState));
        Meter now = meter();
        now.info = shown.info;
        EXPECT_EQ(now, shown);
        EXPECT_TRUE(ui.toasts().empty());

        reopenWidget();
        EXPECT_TRUE(showsState(kLoginInfoState));
        EXPECT_EQ(widget->live(), nullptr);
        // The next requests carry no token any more.
        EXPECT_EQ(APIHTTPClient::requestHeaders().objectForKey("Authorization"), "Bearer ");
        finish();
    }
}

TEST_F(WidgetSessionEnd, anUnauthorisedUpdateAnswerReportsFailureAndEndsTheLogin) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"status", 401}}));

    EXPECT_EQ(requestUpdate(), UpdateResult::Failed);
    EXPECT_FALSE(appFindsASession());
    EXPECT_FALSE(appFindsAWidgetVehicle());
    EXPECT_TRUE(showsState(kVehicleState));

    EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
    EXPECT_TRUE(showsState(kLoginInfoState));
}

TEST_F(WidgetSessionEnd, aSessionTheServiceForgotEndsTheSameWay) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    // A token the service never handed out.
    API::keychain().setObject("expired-token", platform::KeychainAttribute::ValueData);
    loadWidget();
    showWidgetAndWait();
    EXPECT_EQ(infoText(), "Unable to update vehicle data");
    EXPECT_FALSE(API::isLogged());
    EXPECT_FALSE(appFindsAWidgetVehicle());
}

TEST_F(WidgetSessionEnd, anUnauthorisedAnswerWhileLoggedOutResetsNothing) {
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    showWidgetAndWait();
    EXPECT_EQ(infoText(), "Unable to update vehicle data");
    EXPECT_TRUE(appFindsAWidgetVehicle());
}

} // namespace
