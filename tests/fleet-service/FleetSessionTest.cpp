/*
 * Checks the fleet service's sessions over HTTP. These cover login at /token with a form-encoded
 * password grant, bearer tokens on every other path, logout, and sessions kept across a restart
 * through an optional sessions file. Responses are mapped with TokenResponse to check they have
 * the shape a client reads, with 400 and 401 failures carried as error codes in the body. The form
 * decoder is checked on its own, and the last test shows a second server cannot start on a port
 * already in use.
 */
#include "tests/fleet-service/FleetServiceFixture.h"

#include "fleet-service/ServiceEndpoints.h"
#include "model/TokenResponse.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <unistd.h>

using FleetSession = FleetServiceFixture;

TEST_F(FleetSession, goodLoginGivesAFreshBearerTokenEachTime) {
    auto first = login();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    // The body is mapped the way a client reads it, so JSON that lacks the token fields still
    // fails here.
    const auto mapped = TokenResponse::fromJSONString(first->body);
    ASSERT_TRUE(mapped) << first->body;
    EXPECT_TRUE(mapped.record->isValidResponse());
    EXPECT_EQ(mapped.record->token->tokenType(), "bearer");
    // Tokens are exactly 64 lower-case hex characters.
    EXPECT_TRUE(isLowerHex(mapped.record->token->accessToken(), {64}));

    auto second = login();
    ASSERT_TRUE(second);
    // Two logins as the same user must receive different tokens.
    EXPECT_NE(body(second)["token"]["access_token"], body(first)["token"]["access_token"]);
}

TEST_F(FleetSession, wrongOrIncompleteLoginsAreRefusedWith400) {
    struct Case {
        const char* name;
        const char* target;
        const char* form;
    };
    // Each case must get 400 with the code repeated in the body. The cases are a wrong or empty
    // password, a user name differing only in case, a missing name or form, credentials sent only
    // in the query, and a grant other than password or none at all.
    const Case cases[] = {
        {"wrong password", "/token?grant_type=password", "password=demo2&uid=U&username=demo"},
        {"wrong user", "/token?grant_type=password", "password=demo&uid=U&username=Demo"},
        {"empty password", "/token?grant_type=password", "password=&uid=U&username=demo"},
        {"no user name", "/token?grant_type=password", "password=demo&uid=U"},
        {"no form", "/token?grant_type=password", ""},
        {"credentials in the query", "/token?grant_type=password&username=demo&password=demo", "uid=U"},
        {"other grant", "/token?grant_type=client_credentials", "password=demo&uid=U&username=demo"},
        {"no grant", "/token", "password=demo&uid=U&username=demo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = m_client->Post(c.target, c.form, "application/x-www-form-urlencoded; charset=utf-8");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        const auto mapped = TokenResponse::fromJSONString(result->body);
        ASSERT_TRUE(mapped) << result->body;
        EXPECT_EQ(mapped.record->error->code, 400);
        EXPECT_FALSE(mapped.record->isValidResponse());
    }
}

TEST_F(FleetSession, passwordsArriveFormEncoded) {
    auto s = settings();
    // A password holding a space, a plus, an ampersand, a slash and a non-ASCII letter. Each is
    // percent-encoded in the form, so the login works only if the service decodes %XX escapes,
    // UTF-8 bytes included.
    s.password = "p a+s&s/é";
    startServer(s);
    auto result =
        m_client->Post("/token?grant_type=password", "password=p%20a%2Bs%26s%2F%C3%A9&uid=U&username=demo",
                       "application/x-www-form-urlencoded; charset=utf-8");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200) << result->body;
}

TEST_F(FleetSession, everyOtherPathNeedsTheTokenOfALiveSession) {
    const std::string bearer = token();
    ASSERT_FALSE(bearer.empty());
    const char* const targets[] = {"/vehicles?limit=20&offset=0",
                                   "/user?",
                                   "/live?vehid=1001",
                                   "/info?vehid=1001",
                                   "/map?date=2026-12-14&vehid=1001",
                                   "/route?date=2026-12-14&vehid=1001"};
    const std::pair<const char*, std::string> refused[] = {
        {"no header", ""},
        {"no token", "Bearer "},
        {"unknown token", "Bearer " + std::string(64, 'a')},
        {"other scheme", "Basic " + bearer}};
    // For each target, every refused header must give 401 before the real token is shown to open
    // the same path.
    for (const char* target : targets) {
        SCOPED_TRACE(target);
        for (const auto& [name, header] : refused) {
            SCOPED_TRACE(name);
            httplib::Headers headers;
            // An empty entry sends no Authorization header at all.
            if (!header.empty())
                headers.emplace("Authorization", header);
            auto result = m_client->Get(target, headers);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 401);
            EXPECT_EQ(body(result)["error"]["code"], 401);
        }
        auto result = get(target, bearer);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200) << result->body;
    }
}

TEST_F(FleetSession, logoutEndsOnlyItsOwnSession) {
    const std::string first = token();
    const std::string second = token();
    auto logout = [&](const std::string& bearer) {
        return m_client->Post("/logout", httplib::Headers{{"Authorization", "Bearer " + bearer}},
                              "uid=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
                              "application/x-www-form-urlencoded; charset=utf-8");
    };

    auto result = logout(first);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(body(result)["error"]["code"], 200);

    // The logged-out token opens nothing and the other session stays live. A second logout with
    // the ended token is refused as unauthorized.
    EXPECT_EQ(get("/user?", first)->status, 401);
    EXPECT_EQ(get("/user?", second)->status, 200);
    EXPECT_EQ(logout(first)->status, 401);
}

// A client keeps its token across a restart of the service (the run command stops and starts both):
// the service started again on the same sessions file still honours it, but not a session that
// was logged out, and without the file a restart ends every session.
TEST_F(FleetSession, sessionsOutliveARestartOnlyWithASessionsFile) {
    // The folder name carries the process id, so separate processes use separate folders.
    const auto folder =
        std::filesystem::temp_directory_path() / ("fleet-sessions-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    auto s = settings();
    s.sessionsFile = folder / "sessions";
    startServer(s);
    const std::string kept = token();
    const std::string ended = token();
    ASSERT_EQ(m_client
                  ->Post("/logout", httplib::Headers{{"Authorization", "Bearer " + ended}}, "",
                         "application/x-www-form-urlencoded")
                  ->status,
              200);
    // Only the owner may read and write the sessions file.
    EXPECT_EQ(std::filesystem::status(*s.sessionsFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The file keeps the sessions by digest: a token read from it opens nothing.
    std::ifstream file(*s.sessionsFile);
    const std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find(kept), std::string::npos);
    // 65 bytes is one 64-character entry and one more byte, so the logged-out session is no longer
    // in the file.
    ASSERT_EQ(stored.size(), 65u);
    // The stored characters, sent as a bearer token, are refused, so the file holds something
    // other than the tokens themselves.
    EXPECT_EQ(get("/user?", stored.substr(0, 64))->status, 401);

    m_server->stop();
    startServer(s);
    // A server started again on the same file honours the kept token but not the logged-out one.
    EXPECT_EQ(get("/user?", kept)->status, 200);
    EXPECT_EQ(get("/user?", ended)->status, 401);

    m_server->stop();
    // Default settings name no sessions file, so this restart forgets the kept session too.
    startServer(settings());
    EXPECT_EQ(get("/user?", kept)->status, 401);
    std::filesystem::remove_all(folder);
}

TEST(FleetForm, fieldsAreDecodedWithBlanksForPlusAndBadEscapesKept) {
    // A plus becomes a space in both names and values, and %2B and %25 decode to + and %. A bad or
    // cut-off escape is kept as written, and a field without = gets an empty value. When a name
    // repeats, the first value is the one kept.
    const auto fields =
        fleet::ServiceEndpoints::decodeForm("a+b=c%2Bd&e=100%25+sure&f=%zz%4&g&h=%C3%A9&a+b=second");
    const std::map<std::string, std::string> expected = {
        {"a b", "c+d"}, {"e", "100% sure"}, {"f", "%zz%4"}, {"g", ""}, {"h", "\xC3\xA9"}};
    EXPECT_EQ(fields, expected);
}

// A second service on the port must not start: sharing it would hand it half of the first one's
// connections, so clients would meet a service that knows nothing of their sessions.
TEST_F(FleetSession, aSecondServiceOnAPortInUseDoesNotStart) {
    auto second = settings();
    second.port = m_server->port();
    // A log callback that does nothing; only start's result and message matter here.
    fleet::FleetServer other(second, [](const std::string&) {});
    std::string error;
    EXPECT_FALSE(other.start(error));
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}
