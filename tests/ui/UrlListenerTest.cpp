#include "tests/support/UiDriver.h"

#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

// Another process of the user that connects to the listener and then holds its connection, sends
// its line a byte at a time, or floods the listener with connections.

namespace {

constexpr const char* kScheme = "uiserve";

// A raw connection to the listener; it never blocks.
class RawClient {
public:
    RawClient() {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = URLHandover::socketPath(kScheme).string();
        std::copy(path.begin(), path.end(), address.sun_path);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& bytes) {
        ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    void endSending() { ::shutdown(m_fd, SHUT_WR); }
    // What the listener answered so far, and whether it closed the connection.
    const std::string& answer() {
        char buffer[64];
        ssize_t n;
        while ((n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            m_answer.append(buffer, size_t(n));
        if (n == 0)
            m_closed = true;
        return m_answer;
    }
    bool turnedAway() { return answer() == "NO\n" && m_closed; }

private:
    int m_fd = -1;
    bool m_connected = false;
    std::string m_answer;
    bool m_closed = false;
};

class UrlListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener = URLListener::listen(kScheme, [this](const std::string& url) { received.push_back(url); });
        ASSERT_TRUE(listener);
    }
    bool wasReceived(const std::string& url) const {
        return std::find(received.begin(), received.end(), url) != received.end();
    }

    UiDriver ui;
    std::vector<std::string> received;
    std::unique_ptr<URLListener> listener;
};

} // namespace

TEST_F(UrlListenerTest, aClientThatHoldsItsConnectionOrDripsBytesDelaysNoOtherHandOver) {
    RawClient holder;
    RawClient dripper;
    ASSERT_TRUE(holder.connected() && dripper.connected());
    dripper.send("uiserve://");

    // The hand-over waits for its answer, so it runs beside the main loop; the dripper sends a
    // byte every time the loop looks, which kept a listener that waited per byte forever.
    auto handedOver = std::async(std::launch::async,
                                 [] { return URLHandover::sendToRunningApplication("uiserve://widget"); });
    ASSERT_TRUE(ui.runUntil(
        [&] {
            dripper.send("x");
            return handedOver.wait_for(0s) == std::future_status::ready;
        },
        20s));
    EXPECT_TRUE(handedOver.get()) << "the running application did not answer";
    EXPECT_TRUE(ui.runUntil([&] { return wasReceived("uiserve://widget"); }));
    EXPECT_EQ(holder.answer(), "");
    EXPECT_EQ(dripper.answer(), "");

    // Their time is up: both are turned away, and nothing of the dripper's reaches the application.
    ui.advance(URLListener::kClientTimeLimitSeconds);
    EXPECT_TRUE(ui.runUntil([&] { return holder.turnedAway() && dripper.turnedAway(); }));
    EXPECT_EQ(received, std::vector<std::string>{"uiserve://widget"});
}

TEST_F(UrlListenerTest, aFloodOfOpenConnectionsMakesRoomForTheNewestAndTheHandOverStillWorks) {
    std::vector<std::unique_ptr<RawClient>> holders;
    for (size_t i = 0; i < URLListener::kMaximumClients; ++i) {
        holders.push_back(std::make_unique<RawClient>());
        ASSERT_TRUE(holders.back()->connected());
    }

    // One more than the bound: the oldest goes, the others stay.
    auto handedOver = std::async(std::launch::async,
                                 [] { return URLHandover::sendToRunningApplication("uiserve://vehicles"); });
    ASSERT_TRUE(ui.runUntil([&] { return handedOver.wait_for(0s) == std::future_status::ready; }, 20s));
    EXPECT_TRUE(handedOver.get());
    EXPECT_TRUE(ui.runUntil([&] { return wasReceived("uiserve://vehicles"); }));
    EXPECT_TRUE(holders.front()->turnedAway());
    for (size_t i = 1; i < holders.size(); ++i)
        EXPECT_EQ(holders[i]->answer(), "") << i;
}

TEST_F(UrlListenerTest, linesThatAreNotOneURLOfTheSchemeAreRefused) {
    struct Case {
        std::string sent;
        bool closeAfter;
        const char* answer;
    };
    const Case cases[] = {
        {"uiserve://home\r\n", false, "OK\n"},
        {"\n", false, "OK\n"}, // only brings the application to the front
        {"other://home\n", false, "NO\n"},
        {"uiserve://cut-short", true, "NO\n"},
        {"uiserve://" + std::string(URLHandover::kMaximumLength, 'x') + "\n", false, "NO\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.substr(0, 40));
        RawClient client;
        ASSERT_TRUE(client.connected());
        client.send(c.sent);
        if (c.closeAfter)
            client.endSending();
        EXPECT_TRUE(ui.runUntil([&] { return client.answer() == c.answer; }));
    }
    // The empty line reaches the application as the empty text: it only asks for the front.
    EXPECT_EQ(received, (std::vector<std::string>{"uiserve://home", ""}));
}
