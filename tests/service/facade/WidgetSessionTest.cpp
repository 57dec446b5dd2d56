// The widget's build of the session operations: no screens, no "/logout", no messages.
#include "tests/service/facade/FacadeFixture.h"

#include "model/LiveResponse.h"

namespace {

using Response = LocalHttpServer::Response;
using WidgetSession = FacadeTest;

TEST_F(WidgetSession, loginStoresAndSendsTheTokenWithoutAScreenChange) {
    API::loginUserWithToken("widget-token");
    EXPECT_TRUE(API::isLogged());
    get("/user", nullptr);
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer widget-token");
    EXPECT_TRUE(probe::screenChoices().empty());
}

TEST_F(WidgetSession, live401WithATokenEndsTheSessionSilentlyAndTellsTheServiceNothing) {
    logIn("widget-token");
    appGroup().setObject(int64_t{12}, kWidgetVehicleKey);
    server.setHandler("/live", [](const auto&) { return Response::json("{}", 401); });

    const auto answer = get("/live", LiveResponse::modelClass);
    EXPECT_EQ(answer->kind, ResponseKindHTTP);
    EXPECT_EQ(answer->status, 401);
    EXPECT_FALSE(API::isLogged());
    platform::UserDefaults appView(VELMORO_APP_GROUP);
    EXPECT_EQ(appView.objectForKey(kWidgetVehicleKey), std::nullopt);
    EXPECT_TRUE(probe::messages().empty());
    EXPECT_TRUE(probe::screenChoices().empty());

    // Nothing but the one "/live" reached the service, and the header keeps the ended session's
    // token until the widget configures its requests again.
    get("/user", nullptr);
    ASSERT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(requestsTo("/logout").empty());
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer widget-token");
    API::configureRequest();
    get("/user", nullptr);
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer");
}

TEST_F(WidgetSession, live401WithoutATokenResetsNothing) {
    appGroup().setObject(int64_t{12}, kWidgetVehicleKey);
    server.setHandler("/live", [](const auto&) { return Response::json("{}", 403); });

    const auto answer = get("/live", LiveResponse::modelClass);
    EXPECT_EQ(answer->kind, ResponseKindHTTP);
    EXPECT_EQ(answer->status, 403);
    platform::UserDefaults appView(VELMORO_APP_GROUP);
    EXPECT_EQ(appView.integerForKey(kWidgetVehicleKey), 12);
    EXPECT_TRUE(probe::messages().empty());
}

// The app logs in; a 401 in the widget's own process ends the session for the app as well.
TEST_F(WidgetSession, aLogoutInTheWidgetProcessEndsTheAppsSession) {
    API::keychain().setObject("app-token", platform::KeychainAttribute::ValueData);
    appGroup().setObject(int64_t{12}, kWidgetVehicleKey);

    EXPECT_EQ(inChildProcess([] {
                  if (!API::isLogged())
                      return false;
                  API::logoutUser();
                  return !API::isLogged();
              }),
              0);
    EXPECT_FALSE(API::isLogged());
    appGroup().synchronize();
    EXPECT_EQ(appGroup().objectForKey(kWidgetVehicleKey), std::nullopt);
    EXPECT_EQ(server.requestCount(), 0u);
}

} // namespace
