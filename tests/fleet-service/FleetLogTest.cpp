/*
 * Checks what the fleet service records about each request: the plain log lines the fixture
 * captures and the request journal served under /_admin/requests. The tests drive a real server
 * through the fixture's client, then read the records back. Each record must show the method,
 * path, status and timing, and must not show the password, the bearer token or the login form.
 */
#include "tests/fleet-service/FleetServiceFixture.h"

using FleetLog = FleetServiceFixture;

TEST_F(FleetLog, oneLinePerRequestWithoutPasswordOrToken) {
    auto s = settings();
    s.password = "Sesame-Open-42";
    startServer(s);
    // The login uses the custom password, so any copy of it in a log line would be caught below.
    auto result = login("demo", s.password);
    ASSERT_EQ(result->status, 200);
    const std::string bearer = body(result)["token"]["access_token"];
    get("/vehicles?limit=20&offset=0", bearer);
    get("/map?date=2026-02-30&vehid=1001", bearer);
    m_client->Post("/logout", httplib::Headers{{"Authorization", "Bearer " + bearer}}, "uid=U",
                   "application/x-www-form-urlencoded");

    const auto lines = logLines();
    // One line for each of the four requests: the login, two gets and the logout, in the order
    // sent.
    ASSERT_EQ(lines.size(), 4u);
    const char* const expected[] = {"POST /token 200 ", "GET /vehicles 200 ", "GET /map 400 ",
                                    "POST /logout 200 "};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos);
        EXPECT_NE(lines[i].find(" ms"), std::string::npos);
        EXPECT_EQ(lines[i].find(s.password), std::string::npos);
        EXPECT_EQ(lines[i].find(bearer), std::string::npos);
        // A fragment of the password is also checked, so a partly copied password would fail as
        // well.
        EXPECT_EQ(lines[i].find("Sesame"), std::string::npos);
    }
}

TEST_F(FleetLog, theJournalShowsQueriesButNeverTheForm) {
    const std::string bearer = token();
    get("/vehicles?limit=20&offset=40", bearer);
    get("/user?", "not-a-session");

    // The journal holds the login made by token() and the two gets that follow it.
    const auto requests = body(admin("GET", "/_admin/requests"))["requests"];
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["path"], "/token");
    EXPECT_EQ(requests[0]["query"], nlohmann::json({{"grant_type", "password"}}));
    EXPECT_EQ(requests[1]["query"], nlohmann::json({{"limit", "20"}, {"offset", "40"}}));
    EXPECT_EQ(requests[1]["authorized"], true);
    EXPECT_EQ(requests[2]["path"], "/user");
    EXPECT_EQ(requests[2]["authorized"], false);
    EXPECT_EQ(requests[2]["status"], 401);
    // The user name travels only in the login form body, so its absence shows the journal leaves
    // form fields out.
    EXPECT_EQ(requests.dump().find("demo"), std::string::npos);

    ASSERT_EQ(admin("DELETE", "/_admin/requests")->status, 200);
    EXPECT_TRUE(body(admin("GET", "/_admin/requests"))["requests"].empty());
}

TEST_F(FleetLog, controlCharactersInAPathCannotForgeALogLine) {
    // The %0A escape decodes to a line feed; the service must still write a single line with no
    // line feed in it.
    m_client->Get("/live%0AGET%20/user%20200");
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
}
