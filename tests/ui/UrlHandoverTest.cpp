#include "tests/support/UiDriver.h"

#include "platform/foundation/DataRoot.h"
#include "platform/ui/Application.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <stdlib.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// The test takes the scheme "uireport"; the receiver application (another process, scheme
// "uitest") reports every URL it gets to it.
class UrlHandoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        reports =
            URLListener::listen("uireport", [this](const std::string& url) { received.push_back(url); });
        ASSERT_TRUE(reports);
        URLHandover::registerApplication("uitest", UI_URL_RECEIVER);
        std::filesystem::remove(startsFile());
    }
    // Each start of the receiver program leaves a line in this file, also one that only hands
    // its URL over.
    static std::filesystem::path startsFile() { return dataRoot() / "ui_url_receiver.starts"; }
    static size_t starts() {
        std::ifstream file(startsFile());
        return size_t(std::count(std::istreambuf_iterator<char>(file), {}, '\n'));
    }
    bool receives(const std::string& url) {
        return ui.runUntil([&] { return std::find(received.begin(), received.end(), url) != received.end(); },
                           20s);
    }

    UiDriver ui;
    std::vector<std::string> received;
    std::unique_ptr<URLListener> reports;
};

} // namespace

TEST_F(UrlHandoverTest, urlsReachTheApplicationWhetherItRunsOrNot) {
    auto& application = Application::sharedApplication();
    EXPECT_FALSE(URLHandover::sendToRunningApplication("uitest://nobody")) << "nothing runs yet";

    // Not running: the application is started with the URL.
    ASSERT_TRUE(application.openURL("uitest://first"));
    ASSERT_TRUE(receives("uireport://got/first"));

    EXPECT_EQ(starts(), 1u);

    // Running: the URL goes through its socket, and nothing else is started. A start would be
    // recorded before its URL could arrive.
    ASSERT_TRUE(application.openURL("uitest://second"));
    ASSERT_TRUE(receives("uireport://got/second"));
    EXPECT_EQ(starts(), 1u);

    // A second start while it runs hands its URL to the running one.
    ASSERT_TRUE(URLHandover::launchApplication("uitest://third"));
    ASSERT_TRUE(receives("uireport://got/third"));
    EXPECT_EQ(starts(), 2u);

    // The running application takes only its own scheme.
    EXPECT_FALSE(URLHandover::sendToRunningApplication("uitest", "other://fourth"));

    ASSERT_TRUE(application.openURL("uitest://quit"));
    ASSERT_TRUE(receives("uireport://ended"));
    EXPECT_FALSE(std::filesystem::exists(URLHandover::socketPath("uitest"))) << "the socket goes with it";
    EXPECT_EQ(received,
              (std::vector<std::string>{"uireport://got/first", "uireport://got/second",
                                        "uireport://got/third", "uireport://got/quit", "uireport://ended"}));
}

// The front end raises the window for each of them; here the receiver reports it.
TEST_F(UrlHandoverTest, everyHandOverBringsTheApplicationToTheFrontWhateverItAnswers) {
    struct ReportsFront {
        ReportsFront() { ::setenv("UI_RECEIVER_REPORTS_FRONT", "1", 1); }
        ~ReportsFront() { ::unsetenv("UI_RECEIVER_REPORTS_FRONT"); }
    } reportsFront;
    const auto fronts = [&] {
        return size_t(std::count(received.begin(), received.end(), "uireport://front"));
    };
    auto& application = Application::sharedApplication();

    // Started by the hand-over: it opens in front.
    ASSERT_TRUE(application.openURL("uitest://first"));
    ASSERT_TRUE(receives("uireport://got/first"));
    EXPECT_EQ(fronts(), 1u);
    // A URL that the application answers with NO, and a hand-over that only asks for the front.
    ASSERT_TRUE(application.openURL("uitest://no"));
    ASSERT_TRUE(receives("uireport://got/no"));
    EXPECT_TRUE(URLHandover::sendToRunningApplication("uitest", ""));
    EXPECT_TRUE(ui.runUntil([&] { return fronts() == 3u; }, 20s));

    ASSERT_TRUE(application.openURL("uitest://quit"));
    ASSERT_TRUE(receives("uireport://ended"));
    EXPECT_EQ(received,
              (std::vector<std::string>{"uireport://front", "uireport://got/first", "uireport://front",
                                        "uireport://got/no", "uireport://front", "uireport://front",
                                        "uireport://got/quit", "uireport://ended"}));
}

TEST_F(UrlHandoverTest, onlyOneProcessListensForAScheme) {
    EXPECT_FALSE(URLListener::listen("uireport", [](const std::string&) {}));
    // The listener answers on the main loop, so a hand-over to this very process waits beside it.
    auto self = std::async(std::launch::async,
                           [] { return URLHandover::sendToRunningApplication("uireport://self"); });
    EXPECT_TRUE(receives("uireport://self"));
    EXPECT_TRUE(self.get());
    reports.reset();
    EXPECT_FALSE(URLHandover::sendToRunningApplication("uireport://gone"));
    EXPECT_TRUE(URLListener::listen("uireport", [](const std::string&) {})) << "the scheme is free again";
}

TEST_F(UrlHandoverTest, schemesAreReadOnlyFromWellFormedUrls) {
    struct Case {
        const char* url;
        std::optional<std::string> scheme;
    };
    const Case cases[] = {{"velmorocom://vehicles", "velmorocom"},
                          {"HTTPS://Example.com", "https"},
                          {"a+b.c-d:rest", "a+b.c-d"},
                          {"1abc://x", std::nullopt},
                          {"://x", std::nullopt},
                          {"nocolon", std::nullopt},
                          {"velmorocom://with space", std::nullopt},
                          {"velmorocom://tab\there", std::nullopt},
                          {"", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(URLHandover::schemeOfURL(c.url), c.scheme);
    }
    EXPECT_FALSE(URLHandover::schemeOfURL("a:" + std::string(URLHandover::kMaximumLength, 'x')));
}

TEST_F(UrlHandoverTest, aLinkInTheListenersLockPlaceIsNeverFollowed) {
    const auto planted = dataRoot() / "created-through-a-link";
    const auto lock = URLHandover::runDirectory() / "uilinked.lock";
    std::filesystem::create_symlink(planted, lock);
    EXPECT_TRUE(URLListener::listen("uilinked", [](const std::string&) {}));
    EXPECT_FALSE(std::filesystem::exists(planted));
    EXPECT_TRUE(std::filesystem::is_symlink(lock.string() + ".damaged-1"));
    std::filesystem::remove(lock.string() + ".damaged-1");
}

namespace {

// PATH pointed at a folder of the test's own for as long as it lives.
class PathOverride {
public:
    explicit PathOverride(const std::filesystem::path& folder) {
        if (const char* path = std::getenv("PATH"))
            m_saved = path;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~PathOverride() {
        if (m_saved)
            ::setenv("PATH", m_saved->c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    std::optional<std::string> m_saved;
};

} // namespace

// A link that the machine has no opener for, or whose opener fails, leaves one line in the log that
// names the URL and why it was not opened.
TEST(DesktopOpener, aLinkThatCannotBeOpenedIsLoggedWithItsURLAndWhy) {
    UiDriver ui;
    URLHandover::setDesktopOpener(nullptr);
    const auto folder = std::filesystem::path(::testing::TempDir()) / "opener-bin";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto linesAbout = [&](const std::string& url) {
        std::vector<std::string> found;
        for (const auto& line : ui.logLines())
            if (line.find(url) != std::string::npos)
                found.push_back(line);
        return found;
    };
    {
        PathOverride path(folder);
        const std::string mail = "mailto:fleet@example.invalid";
        EXPECT_FALSE(URLHandover::openWithDesktop(mail)) << "no opener on the machine";
        const auto lines = linesAbout(mail);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("xdg-open"), std::string::npos) << lines[0];

        // An opener that finds nothing to open the page with ends with a failure.
        const auto script = folder / "xdg-open";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\nexit 3\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const std::string page = "https://example.invalid/privacy";
        EXPECT_TRUE(URLHandover::openWithDesktop(page)) << "the opener starts";
        ASSERT_TRUE(ui.runUntil([&] { return !linesAbout(page).empty(); }, 10s));
        const auto failed = linesAbout(page);
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_NE(failed[0].find("status 3"), std::string::npos) << failed[0];
    }
    std::filesystem::remove_all(folder);
}
