// Which texts serve as the service base URL, and what the environment's value changes.
#include "service/ServiceBaseURL.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ServiceBaseURL, httpAndHttpsURLsWithAHostServeWhateverTheirPortAndPath) {
    // Upper-case schemes and hosts, bracketed IPv6 with or without a port, a path without a
    // trailing slash, and ports 1 and 65535 at both ends of the range are all accepted.
    for (const char* text :
         {"http://127.0.0.1:8470", "https://fleet.example.com", "HTTPS://Fleet.Example.com:443",
          "http://[::1]:8470", "http://[::1]", "https://fleet.example.com/api/v2", "http://localhost:65535",
          "http://localhost:1"}) {
        SCOPED_TRACE(text);
        // nullopt means the text has no problem.
        EXPECT_EQ(ServiceBaseURL::problemWith(text), std::nullopt);
    }
}

TEST(ServiceBaseURL, aTextThatIsNoBaseURLIsNamedWithItsFault) {
    struct Case {
        const char* text;
        const char* fault;
    };
    const Case cases[] = {
        {"", "it is empty"},
        {"file:///etc/passwd", "the scheme must be http or https"},
        {"httpx://127.0.0.1", "the scheme must be http or https"},
        {"//127.0.0.1", "the scheme must be http or https"},
        {"http://", "it names no host"},
        {"http:///live", "it names no host"},
        {"http://[::1", "the host's \"[\" is not closed"},
        {"http://[]:80", "the host is not a name or an address"},
        {"http://[::1]x", "the host is not a name or an address"},
        {"http://[::1]:", "the port is empty"},
        {"http://fleet_example.com", "the host is not a name or an address"},
        {"http://127.0.0.1:65536", "the port must be a number from 1 to 65535"},
        {"http://127.0.0.1:123456", "the port must be a number from 1 to 65535"},
        {"http://127.0.0.1:80a", "the port must be a number from 1 to 65535"},
        {"http://127.0.0.1:-1", "the port must be a number from 1 to 65535"},
        {"https://fleet.example.com/api/",
         "it must not end in \"/\", since every request path begins with one"},
        {"http://127.0.0.1#top", "it must have no query or fragment"},
        {"http://user@127.0.0.1", "it must carry no user name or password"},
        {"http://127.0.0.1\n", "it holds a space, a control character or a character outside ASCII"},
        {"http://fl\xc3\xa9"
         "et.example.com",
         "it holds a space, a control character or a character outside ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ServiceBaseURL::problemWith(c.text), std::optional<std::string>(c.fault));
    }
}

// Each case in this order: a bad value leaves the base URL in use as it was.
TEST(ServiceBaseURL, theEnvironmentsValueIsTakenOnlyWhenItServes) {
    ::unsetenv(ServiceBaseURL::kEnvironmentVariable);
    // With the variable unset, there is no problem and the built-in URL stays in use.
    EXPECT_EQ(ServiceBaseURL::takeFromEnvironment(), std::nullopt);
    EXPECT_EQ(ServiceBaseURL::current(), ServiceBaseURL::builtIn());

    ::setenv(ServiceBaseURL::kEnvironmentVariable, "http://127.0.0.1:9", 1);
    // A valid value is taken over: the call reports no problem and current returns that value.
    EXPECT_EQ(ServiceBaseURL::takeFromEnvironment(), std::nullopt);
    EXPECT_EQ(ServiceBaseURL::current(), "http://127.0.0.1:9");

    ::setenv(ServiceBaseURL::kEnvironmentVariable, "http://127.0.0.1:10/", 1);
    // A bad value gives a message naming the variable, the value and the fault. current keeps the
    // previously taken ":9" value rather than falling back to the built-in one.
    EXPECT_EQ(
        ServiceBaseURL::takeFromEnvironment(),
        std::optional<std::string>("VELMORO_BASE_URL \"http://127.0.0.1:10/\" is not a service base URL: it "
                                   "must not end in \"/\", since every request path begins with one"));
    EXPECT_EQ(ServiceBaseURL::current(), "http://127.0.0.1:9");
    ::unsetenv(ServiceBaseURL::kEnvironmentVariable);
}

} // namespace
