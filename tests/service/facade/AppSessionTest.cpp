// The app's build of the session operations: screens follow the session, a logout tells the
// service, and messages show as toasts.
#include "tests/service/facade/FacadeFixture.h"

#include "model/LiveResponse.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Toast.h"

namespace {

using Response = LocalHttpServer::Response;
using AppSession = FacadeTest;

// These texts are compared byte for byte with what the probe recorded, so a change in the shown
// wording must be made here too.
const char* const kExpired = "Your session has expired, you will be logged out";
const char* const kUnexpected = "An unexpected error occurred, please try again";
const char* const kConnection =
    "The call ended with an error, please check the status of your Internet connection";

TEST_F(AppSession, loginAsksForTheMainScreenOnceTheTokenIsStored) {
    API::loginUserWithToken("app-token");
    // The screen choice is recorded during loginUserWithToken itself, with no run-loop turn in
    // between, and loggedIn shows the token was already stored.
    ASSERT_EQ(probe::screenChoices().size(), 1u);
    EXPECT_TRUE(probe::screenChoices()[0].loggedIn);
    get("/user", nullptr);
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer app-token");
}

TEST_F(AppSession, logoutTellsTheServiceWithTheEndingTokenAndTheVendorIdentifier) {
    logIn("old-token");
    appGroup().setObject(int64_t{12}, kWidgetVehicleKey);

    API::logoutUser();
    // Everything but the request happens at once, before the login screen is asked for.
    ASSERT_EQ(probe::screenChoices().size(), 1u);
    EXPECT_FALSE(probe::screenChoices()[0].loggedIn);
    EXPECT_EQ(platform::UserDefaults(VELMORO_APP_GROUP).objectForKey(kWidgetVehicleKey), std::nullopt);

    // The logout request is sent asynchronously, so the test waits for the server to count it
    // before reading it.
    waitForRequests(1);
    const auto logout = server.lastRequest();
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.target, "/logout");
    EXPECT_EQ(logout.body, "uid=" + platform::Device::current().identifierForVendor());
    // The ended session's token still goes out, because the header changes only when the request
    // is configured again.
    EXPECT_EQ(logout.header("Authorization"), "Bearer old-token");
    EXPECT_EQ(logout.header("Content-type"), "application/x-www-form-urlencoded; charset=utf-8");
}

// The logout's answer is handled like any other: its claimed 400 and a 401 that finds no session
// show nothing; other failures show their message over the login screen.
TEST_F(AppSession, theLogoutAnswerShowsOnlyUnclaimedFailures) {
    const Response answers[] = {Response::json("{}", 400), Response::json("{}", 401),
                                Response::text("", "text/plain"), Response::json("{}", 500)};
    logIn("token");
    // The count of logouts sent lets each iteration wait for its own request to arrive before the
    // handler is swapped, so an earlier logout is never answered with a later response.
    size_t sent = 0;
    for (const auto& answer : answers) {
        server.setHandler("/logout", [answer](const auto&) { return answer; });
        API::logoutUser();
        waitForRequests(++sent);
    }
    // The last answer's message shows; none came before it.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([] { return !probe::messages().empty(); },
                                                   std::chrono::seconds(5)));
    // Exactly one message after four logouts means the first three answers showed nothing.
    EXPECT_EQ(probe::messages(), std::vector<std::string>{kUnexpected});
}

TEST_F(AppSession, anExpiredSessionEndsThenTheMessageShowsThenTheCompletionRuns) {
    logIn("token");
    server.setHandler("/live", [](const auto&) { return Response::json("{}", 401); });

    const auto answer = get("/live", LiveResponse::modelClass);
    // The login screen was asked for before any message showed, the message before the completion.
    ASSERT_EQ(probe::screenChoices().size(), 1u);
    EXPECT_FALSE(probe::screenChoices()[0].loggedIn);
    // A count of zero messages at the screen choice shows the login screen was requested before
    // the message appeared.
    EXPECT_EQ(probe::screenChoices()[0].messagesBefore, 0u);
    EXPECT_EQ(probe::messages(), std::vector<std::string>{kExpired});
    // The completion saw one screen choice and one message, so it ran last.
    EXPECT_EQ(answer->screenChoicesBefore, 1u);
    EXPECT_EQ(answer->messagesBefore, 1u);
    EXPECT_EQ(answer->status, 401);

    // Two requests: the /live call and the logout that the 401 started.
    waitForRequests(2);
    ASSERT_EQ(requestsTo("/logout").size(), 1u);
    // The automatic logout carries the expired token.
    EXPECT_EQ(requestsTo("/logout")[0].header("Authorization"), "Bearer token");
}

TEST_F(AppSession, aLogoutWhileOfflineShowsTheConnectionMessageOverTheLoginScreen) {
    std::string closedBase;
    {
        // The server lives only inside this block, so closedBase names an address that no longer
        // answers.
        LocalHttpServer gone;
        closedBase = gone.baseURL();
    }
    logIn("token");
    API::setAPIBaseURLWithString(closedBase);
    // TearDown clears this override, so later tests see a reachable network again.
    platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::NotReachable);

    API::logoutUser();
    ASSERT_TRUE(platform::RunLoop::main().runUntil([] { return !probe::messages().empty(); },
                                                   std::chrono::seconds(5)));
    EXPECT_EQ(probe::messages(), std::vector<std::string>{kConnection});
    ASSERT_EQ(probe::screenChoices().size(), 1u);
    // The login screen was chosen before the connection message appeared.
    EXPECT_EQ(probe::screenChoices()[0].messagesBefore, 0u);
}

TEST_F(AppSession, messagesAreThreeSecondToastsWithRoundedCornersOverTheKeyWindow) {
    server.setHandler("/live", [](const auto&) { return Response::json("{}", 500); });
    get("/live", LiveResponse::modelClass);

    const auto toasts = platform::Toast::shownToasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].text, kUnexpected);
    // The toast lasts three seconds and must have rounded corners; the key window's visible toast
    // views are checked next.
    EXPECT_EQ(toasts[0].seconds, 3.0);
    EXPECT_TRUE(toasts[0].roundedCorners);
    const auto views = platform::Toast::visibleToastViews();
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0]->text(), kUnexpected);
}

} // namespace
