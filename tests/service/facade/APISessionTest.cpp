/*
 * Tests the login, logout and request-header behaviour of the API facade against the fixture's
 * local HTTP server. The authorization helper sends one real GET and reads the header the server
 * received, not the client's stored header table, so each check sees what a request actually
 * carried. Logging in stores the token in a file-backed keychain item that other processes also
 * read. The session state follows that item, while the header changes only at login,
 * configureRequest or requestAuthForToken. Each test starts from the fixture's reset: no stored
 * token, no headers, and a reachable network.
 */
#include "tests/service/facade/FacadeFixture.h"

#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/security/KeychainItem.h"

#include <sys/stat.h>

namespace {

using platform::KeychainAttribute;
class APISession : public FacadeTest {
protected:
    // The "Authorization" header that the next request carries.
    std::optional<std::string> authorization() {
        // Shared so the completion made by recordInto keeps the record alive for as long as it
        // holds a copy.
        auto answer = std::make_shared<Answer>();
        API::getWithPath("/user", nullptr, {}, recordInto(answer));
        // waitFor asserts that the completion ran once, on the main thread, within five seconds,
        // so lastRequest below is this request.
        waitFor(answer);
        // Gives nullopt when the request had no such header, which the string comparisons in the
        // tests then fail.
        return server.lastRequest().header("Authorization");
    }
};

TEST_F(APISession, firstStartHasNoSessionAndSendsABareBearer) {
    EXPECT_FALSE(API::isLogged());
    // SetUp's configureRequest ran with no stored token, so the table holds the prefix with an
    // empty token.
    EXPECT_EQ(APIHTTPClient::requestHeaders().objectForKey("Authorization"), "Bearer ");
    // On the wire HTTP drops the trailing blank of a field value.
    EXPECT_EQ(authorization(), "Bearer");
}

TEST_F(APISession, loginStoresThePrivateTokenAndSendsItAndASecondLoginReplacesIt) {
    API::loginUserWithToken("first-token");
    EXPECT_TRUE(API::isLogged());
    EXPECT_EQ(authorization(), "Bearer first-token");

    const auto item =
        platform::KeychainItem::pathForItem(kTokenKeychainIdentifier, VELMORO_KEYCHAIN_ACCESS_GROUP);
    struct stat st {};
    ASSERT_EQ(::stat(item.c_str(), &st), 0);
    // Masking with 07777 keeps the setuid, setgid and sticky bits as well as the permissions, so
    // any of them would also fail this check.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto stored = API::keychain();
    EXPECT_EQ(stored.objectForKey(KeychainAttribute::ValueData), "first-token");
    EXPECT_EQ(stored.objectForKey(KeychainAttribute::Accessible),
              platform::kKeychainAccessibleAlwaysThisDeviceOnly);

    API::loginUserWithToken("second-token");
    EXPECT_EQ(API::keychain().objectForKey(KeychainAttribute::ValueData), "second-token");
    EXPECT_EQ(authorization(), "Bearer second-token");
    // Neither token may appear in any captured log line, from either login.
    EXPECT_FALSE(logContains("first-token") || logContains("second-token"));
}

TEST_F(APISession, logoutEndsTheSessionAtOnceForBothAndKeepsTheHeaderUntilConfigured) {
    logIn("old-token");
    // The widget's vehicle (12) is stored so the test can check that logout removes it.
    appGroup().setObject(int64_t{12}, kWidgetVehicleKey);

    API::logoutUser();
    EXPECT_FALSE(API::isLogged());
    // A separate handle on the same group shows the removal reached the stored defaults, not just
    // the fixture's cached instance.
    platform::UserDefaults otherView(VELMORO_APP_GROUP);
    EXPECT_EQ(otherView.objectForKey(kWidgetVehicleKey), std::nullopt);
    EXPECT_EQ(API::keychain().objectForKey(KeychainAttribute::ValueData), "");

    // Requests before the next login (the login among them) still carry the ended session's token.
    EXPECT_EQ(authorization(), "Bearer old-token");
    // configureRequest reads the now-empty stored token again, so the header falls back to the
    // bare prefix.
    API::configureRequest();
    EXPECT_EQ(authorization(), "Bearer");
    EXPECT_FALSE(logContains("old-token"));
}

TEST_F(APISession, requestAuthWithNothingLeavesTheHeader) {
    API::requestAuthForToken("kept");
    // nullopt means "no change"; only an empty string clears the token, as the next two checks
    // show.
    API::requestAuthForToken(std::nullopt);
    EXPECT_EQ(authorization(), "Bearer kept");
    API::requestAuthForToken("");
    EXPECT_EQ(authorization(), "Bearer");
}

TEST_F(APISession, configureRequestSwitchesTheNetworkIndicatorOn) {
    // Even with the client told not to control the indicator, configureRequest must leave it
    // enabled.
    APIHTTPClient::setControlsNetworkIndicator(false);
    API::configureRequest();
    EXPECT_TRUE(platform::NetworkActivityIndicatorManager::sharedManager().isEnabled());
}

// A token stored by one process is a session for another, and a reset in one ends it for both.
TEST_F(APISession, anotherProcessSharesTheSession) {
    // The child exits 0 only when its body returns true, so 0 here means the child found no
    // session.
    EXPECT_EQ(inChildProcess([] { return !API::isLogged(); }), 0);

    API::loginUserWithToken("shared-token");
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(inChildProcess([] {
                  return API::isLogged() &&
                         API::keychain().objectForKey(KeychainAttribute::ValueData) == "shared-token";
              }),
              0);

    // A reset by the other process ends the session here.
    EXPECT_EQ(inChildProcess([] {
                  // The reset happens in the child, so isLogged in this process must read the
                  // stored item again to see it; a cached login state would fail the check below.
                  API::keychain().resetKeychainItem();
                  return true;
              }),
              0);
    EXPECT_FALSE(API::isLogged());
}

} // namespace
