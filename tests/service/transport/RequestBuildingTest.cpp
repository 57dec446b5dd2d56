/*
 * Drives the client's request-building path end to end: each test makes a call through the
 * fixture's send helper or JSONFromURLWithString, then checks what the local server recorded,
 * which is the method, target, body and header fields. The table-driven test covers how parameters
 * become a query or a form body, how a raw body overrides parameters, and how the content type is
 * picked. Other tests cover merging shared and per-call headers, a fixed content type, the
 * encoding helpers, header writes during concurrent builds, requests that cannot be built, and
 * calls without a completion. Several tests change process-wide APIHTTPClient state, such as the
 * shared header dictionary and the request content type, so the order of calls within a test
 * matters.
 */
#include "tests/service/transport/TransportFixture.h"

#include <optional>

namespace {

using Parameters = APIHTTPClient::Parameters;

// These are the exact Content-Type strings expected on the wire, and the charset suffix is part of
// each comparison.
constexpr const char* kForm = "application/x-www-form-urlencoded; charset=utf-8";
constexpr const char* kJSON = "application/json; charset=utf-8";

// One table row holds the call's inputs followed by what the server must see; the comment in the
// middle of the struct marks where the expectations start.
struct RequestCase {
    const char* name;
    const char* method;
    const char* path; // appended to the server's base URL
    // nullopt means no dictionary at all, which is not the same as an empty one: a GET with
    // Parameters{} yields '/vehicles?', while a GET with nullopt leaves '/user' unchanged.
    std::optional<Parameters> params;
    // When set, this body is sent and the parameters are dropped, even for GET.
    std::optional<std::string> body;
    // What the server must receive.
    const char* target;
    std::optional<std::string> receivedBody; // nothing: no body bytes and no Content-Length
    std::optional<std::string> contentType;  // nothing: no Content-type field
};

// This empty subclass gives these tests their own suite name while sharing TransportTest's server
// and send helper.
class RequestBuilding : public TransportTest {};

TEST_F(RequestBuilding, serverReceivesWhatTheCallDescribes) {
    // Keys are ordered by plain byte comparison, so uppercase comes before lowercase: 'Z',
    // 'limit', 'offset' gives Z=1&limit=20&offset=20. Spaces become %20, never '+', in both query
    // and form, as in 'p%20w'.
    const RequestCase cases[] = {
        {"GET with an empty dictionary leaves a final question mark", "GET", "/vehicles", Parameters{},
         std::nullopt, "/vehicles?", std::nullopt, std::nullopt},
        {"GET without parameters leaves the URL alone", "GET", "/user", std::nullopt, std::nullopt, "/user",
         std::nullopt, std::nullopt},
        {"GET puts parameters in a new query", "GET", "/live", Parameters{{"vehid", 12}}, std::nullopt,
         "/live?vehid=12", std::nullopt, std::nullopt},
        {"GET adds parameters to an existing query, keys in ascending order", "GET", "/map?x=1",
         Parameters{{"vehid", 12}, {"date", "2024-05-01"}}, std::nullopt, "/map?x=1&date=2024-05-01&vehid=12",
         std::nullopt, std::nullopt},
        {"keys sort by plain comparison", "GET", "/vehicles",
         Parameters{{"offset", 20}, {"limit", 20}, {"Z", 1}}, std::nullopt,
         "/vehicles?Z=1&limit=20&offset=20", std::nullopt, std::nullopt},
        {"POST sends a form body and keeps the URL's query", "POST", "/token?grant_type=password",
         Parameters{{"username", "ann"}, {"password", "p w"}, {"uid", "ABC-1"}}, std::nullopt,
         "/token?grant_type=password", "password=p%20w&uid=ABC-1&username=ann", kForm},
        {"values are percent-encoded in UTF-8", "GET", "/search", Parameters{{"q", "a +&/\xC3\xA9"}},
         std::nullopt, "/search?q=a%20%2B%26%2F%C3%A9", std::nullopt, std::nullopt},
        {"unreserved characters and numbers stay as they are", "POST", "/echo",
         Parameters{{"s", "AZaz09-._~"}, {"n", 20}, {"d", 12.5}, {"m", -3}}, std::nullopt, "/echo",
         "d=12.5&m=-3&n=20&s=AZaz09-._~", kForm},
        {"keys are never encoded in a query", "GET", "/find", Parameters{{"filter[name]", "x"}, {"a+b", "y"}},
         std::nullopt, "/find?a+b=y&filter[name]=x", std::nullopt, std::nullopt},
        {"keys are never encoded in a form", "POST", "/find", Parameters{{"a b/\xC3\xA9", "1"}}, std::nullopt,
         "/find", "a b/\xC3\xA9=1", kForm},
        {"a body in braces is JSON", "POST", "/items", std::nullopt, "{\"a\":1}", "/items", "{\"a\":1}",
         kJSON},
        {"a body in brackets is JSON", "PUT", "/items/7", std::nullopt, "[1,2]", "/items/7", "[1,2]", kJSON},
        {"a brace closed by a bracket is a form", "POST", "/items", std::nullopt, "{1,2]", "/items", "{1,2]",
         kForm},
        {"a one-character body pairs with itself", "POST", "/items", std::nullopt, "x", "/items", "x", kForm},
        {"a body wins over parameters", "POST", "/items", Parameters{{"a", 1}}, "[]", "/items", "[]", kJSON},
        {"a body wins over parameters also for GET", "GET", "/items", Parameters{{"vehid", 1}}, "{}",
         "/items", "{}", kJSON},
        {"PUT sends parameters as a form", "PUT", "/items/7", Parameters{{"name", "Van 1"}}, std::nullopt,
         "/items/7", "name=Van%201", kForm},
        {"DELETE without parameters has no body", "DELETE", "/items/-7", std::nullopt, std::nullopt,
         "/items/-7", std::nullopt, std::nullopt},
        {"POST with an empty dictionary sends an empty form", "POST", "/logout", Parameters{}, std::nullopt,
         "/logout", "", kForm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing keeps requestCount and lastRequest about this case's call alone.
        server.clearRequests();
        // The final false turns JSON mode off; the response-kind tests show that a 2xx answer is
        // then OK whatever its body.
        const auto outcome = send(server.baseURL() + c.path, c.method, c.params, c.body, false);
        EXPECT_EQ(outcome->kind, ResponseKindOK);
        // The assertion stops the case before lastRequest is read if zero requests or several
        // arrived.
        ASSERT_EQ(server.requestCount(), 1u);
        const auto received = server.lastRequest();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.target, c.target);
        // A missing expected body compares equal to an empty one, so the Content-Length checks
        // below are what tell them apart.
        EXPECT_EQ(received.body, c.receivedBody.value_or(""));
        if (c.receivedBody) {
            // Any expected body, even an empty one, must be announced: the empty form sent to
            // /logout must carry Content-Length 0.
            EXPECT_EQ(received.header("Content-Length"), std::to_string(c.receivedBody->size()));
        } else if (std::string(c.method) == "GET" || std::string(c.method) == "DELETE") {
            // Only GET and DELETE are held to having no Content-Length when there is no body; for
            // other methods the field is not checked.
            EXPECT_EQ(received.headerCount("Content-Length"), 0u);
        }
        // header returns an optional, so an expected nullopt means the field must be absent.
        EXPECT_EQ(received.header("Content-Type"), c.contentType);
        // At most one Content-Type field may appear, so an automatic type sent alongside an
        // explicit one would fail this check.
        EXPECT_LE(received.headerCount("Content-Type"), 1u);
    }
}

TEST_F(RequestBuilding, headersFollowInOrderAndLaterOnesReplaceEarlierOnesWhateverTheirCase) {
    APIHTTPClient::requestHeaders().setObject("Bearer abc", "Authorization");
    APIHTTPClient::requestHeaders().setObject("shared", "X-Second");
    // The odd casing is deliberate: the expected list shows this field, with its spelling kept, in
    // place of the automatic form content type.
    APIHTTPClient::requestHeaders().setObject("text/plain", "content-TYPE");
    const APIHTTPClient::Headers perCall = {{"x-second", "per call"}, {"X-Third", "3"}};

    // The per-call headers come sixth; 'x-second' replaces the shared 'X-Second' even though its
    // case differs.
    send(server.baseURL() + "/token", "POST", Parameters{{"uid", "U"}}, std::nullopt, false, perCall);

    const auto received = server.lastRequest();
    // Only the fields this client set, in the order in which they were received.
    std::vector<std::pair<std::string, std::string>> ours;
    // The server records every field, including ones the transport adds, so only names matching
    // these five are kept; 'content-TYPE' matching 'Content-Type' shows that headerNamesEqual
    // ignores case.
    for (const auto& [name, value] : received.headers) {
        for (const char* field : {"Authorization", "X-Second", "X-Third", "Content-Type", "Content-Length"}) {
            if (platform::headerNamesEqual(name, field))
                ours.emplace_back(name, value);
        }
    }
    // Content-Length 5 is the size of 'uid=U'. Each replaced field shows the spelling and value of
    // whichever was set later.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"content-TYPE", "text/plain"}, {"Authorization", "Bearer abc"},
        {"x-second", "per call"},       {"X-Third", "3"},
        {"Content-Length", "5"},
    };
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(received.body, "uid=U");
}

TEST_F(RequestBuilding, aFixedContentTypeGoesOnEveryRequestUnchanged) {
    // A fixed type is sent even on a GET whose parameters go into the query and which has no body.
    APIHTTPClient::setRequestContentType("text/plain");
    send(server.baseURL() + "/live", "GET", Parameters{{"vehid", 1}}, std::nullopt, false);
    EXPECT_EQ(server.lastRequest().header("Content-Type"), "text/plain");
    send(server.baseURL() + "/items", "POST", std::nullopt, "{}", false);
    EXPECT_EQ(server.lastRequest().header("Content-Type"), "text/plain");

    // contentTypeForRequestString adds '; charset=utf-8' to the fixed type, yet the requests above
    // carried 'text/plain' with nothing added.
    EXPECT_EQ(APIHTTPClient::contentTypeForRequestString("{}"), "text/plain; charset=utf-8");
    // Setting kAutomaticContentType restores the first-and-last-character rule, so '{}' is JSON
    // again.
    APIHTTPClient::setRequestContentType(APIHTTPClient::kAutomaticContentType);
    EXPECT_EQ(APIHTTPClient::contentTypeForRequestString("{}"), kJSON);
}

TEST(RequestEncoding, contentTypeComesFromTheBodysFirstAndLastCharacter) {
    struct Case {
        const char* body;
        const char* type;
    };
    // JSON needs '{' first and '}' last, or '[' first and ']' last. Mismatched pairs, a lone '{',
    // the empty string and a leading space (' {}') all fall to the form type. Only the two end
    // bytes are looked at, so multibyte content between the braces still counts as JSON.
    const Case cases[] = {{"{\"a\":1}", kJSON}, {"[]", kJSON},      {"{]", kForm},
                          {"[}", kForm},        {"a=1&b=2", kForm}, {"{", kForm},
                          {"", kForm},          {" {}", kForm},     {"{\xC3\xA9}", kJSON}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(APIHTTPClient::contentTypeForRequestString(c.body), c.type);
    }
}

TEST(RequestEncoding, urlEncodeLeavesOnlyUnreservedCharacters) {
    struct Case {
        APIHTTPClient::ParameterValue value;
        const char* encoded;
    };
    // Only ASCII letters, digits and '-', '.', '_', '~' survive; every other byte, '%' included,
    // becomes %XX in uppercase hex, so the bytes C3 A9 become %C3%A9. Numbers are written in plain
    // decimal: -7 as '-7' and 12.5 as '12.5'.
    const Case cases[] = {
        {std::string("a +&/\xC3\xA9"), "a%20%2B%26%2F%C3%A9"},
        {std::string("AZaz09-._~"), "AZaz09-._~"},
        {std::string("!*'();:@&=+$,/?%#[]"), "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {int64_t{20}, "20"},
        {int64_t{-7}, "-7"},
        {12.5, "12.5"},
        {std::string(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(APIHTTPClient::urlEncode(c.value), c.encoded);
    }
}

TEST(RequestEncoding, theSharedHeaderDictionaryIsOneObjectThatKeepsItsOrder) {
    auto& headers = APIHTTPClient::requestHeaders();
    // The dictionary is process-wide, so it is cleared here and again at the end, keeping this
    // test apart from the others.
    headers.removeAllObjects();
    // Every call to requestHeaders returns the same object.
    EXPECT_EQ(&headers, &APIHTTPClient::requestHeaders());
    headers.setObject("Bearer ", "Authorization");
    headers.setObject("1", "X-Other");
    // Setting a key that already exists replaces its value in place, so Authorization stays ahead
    // of X-Other.
    headers.setObject("Bearer t", "Authorization");
    const platform::HTTPHeaderFields expected = {{"Authorization", "Bearer t"}, {"X-Other", "1"}};
    EXPECT_EQ(headers.entries(), expected);
    headers.removeObjectForKey("X-Other");
    EXPECT_EQ(headers.count(), 1u);
    EXPECT_EQ(headers.objectForKey("Authorization"), "Bearer t");
    // objectForKey is case-sensitive, unlike the header merge when a request is built.
    EXPECT_EQ(headers.objectForKey("authorization"), std::nullopt);
    headers.removeAllObjects();
}

// Requests built in the background read the shared header dictionary while the main thread
// writes it: every request carries one whole value that was set.
TEST_F(RequestBuilding, headerWritesOnTheMainThreadRaceNoRequestBeingBuilt) {
    constexpr int kRequests = 40;
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < kRequests; ++i) {
        // A new token is written right before each launch, so the background builds of earlier
        // requests overlap with later writes.
        APIHTTPClient::requestHeaders().setObject("Bearer token-" + std::to_string(i), "Authorization");
        auto outcome = std::make_shared<Outcome>();
        outcomes.push_back(outcome);
        // Unlike send, which returns an outcome that is already finished, this call only starts
        // the request, so all 40 are in flight together.
        APIHTTPClient::JSONFromURLWithString(server.baseURL() + "/live", "GET", Parameters{{"vehid", i}},
                                             std::nullopt, true, recordInto(outcome));
    }
    // The completions need the main run loop to run; it spins until every outcome has at least one
    // call and fails after 10 seconds.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
            for (const auto& outcome : outcomes) {
                if (outcome->calls == 0)
                    return false;
            }
            return true;
        },
        std::chrono::seconds(10)));
    // Running until idle lets any late extra completion arrive, so the exact-one-call check below
    // can catch a duplicate.
    platform::RunLoop::main().runUntilIdle();
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->kind, ResponseKindOK);
    }
    const auto received = server.requests();
    ASSERT_EQ(received.size(), static_cast<size_t>(kRequests));
    // Which token each request carries is not fixed. The check is only that each value is one
    // whole value that was set, beginning with 'Bearer token-'.
    for (const auto& request : received) {
        const auto authorization = request.header("Authorization");
        ASSERT_TRUE(authorization.has_value());
        EXPECT_EQ(authorization->rfind("Bearer token-", 0), 0u) << *authorization;
    }
}

TEST_F(RequestBuilding, aRequestThatCannotBeBuiltEndsAsUnexpectedWithoutALogLine) {
    struct Case {
        const char* name;
        std::string url;
        const char* method;
        std::optional<Parameters> params;
    };
    const Case cases[] = {
        {"a URL with a space", server.baseURL() + "/a b", "GET", std::nullopt},
        {"no URL at all", "", "GET", std::nullopt},
        {"a key that makes the query no URL", server.baseURL() + "/live", "GET", Parameters{{"a b", 1}}},
        {"a method that is no token", server.baseURL() + "/live", "GE T", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = send(c.url, c.method, c.params, std::nullopt, true);
        // A request that cannot be built ends with kind Unexpected, no response, no error and no
        // response object.
        EXPECT_EQ(outcome->kind, ResponseKindUnexpected);
        EXPECT_EQ(outcome->response, nullptr);
        EXPECT_EQ(outcome->error, nullptr);
        EXPECT_TRUE(outcome->responseObject.isNothing());
    }
    // A value containing CR LF cannot go into a header, so the build fails before anything reaches
    // the server and the request count stays 0.
    APIHTTPClient::requestHeaders().setObject("Bearer a\r\nX-Injected: 1", "Authorization");
    const auto outcome = send(server.baseURL() + "/live", "GET", std::nullopt, std::nullopt, true);
    EXPECT_EQ(outcome->kind, ResponseKindUnexpected);
    EXPECT_EQ(server.requestCount(), 0u);
    // None of the five failed builds writes a log line.
    EXPECT_TRUE(logLines().empty());
}

TEST_F(RequestBuilding, aCallWithoutCompletionIsStillSent) {
    APIHTTPClient::JSONFromURLWithString(server.baseURL() + "/logout", "POST", Parameters{{"uid", "U"}},
                                         std::nullopt, false, nullptr);
    // A null completion leaves no outcome to wait on, so the test waits until the server has
    // recorded the request.
    waitForRequests(server, 1);
    EXPECT_EQ(server.lastRequest().body, "uid=U");
}

TEST_F(RequestBuilding, aFragmentStaysBehindTheParameters) {
    send(server.baseURL() + "/live#top", "GET", Parameters{{"vehid", 3}}, std::nullopt, false);
    // The query goes between the path and '#top', and the fragment is not part of the request
    // target.
    EXPECT_EQ(server.lastRequest().target, "/live?vehid=3");
}

} // namespace
