#include "FleetServiceFixture.h"

#include "fleet-service/ConnectionFront.h"
#include "fleet-service/ConnectionStream.h"
#include "fleet-service/HeadReader.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using fleet::HeadReader;

namespace {

// Real-time limit of every wait below: only a failing test waits it out.
constexpr auto kPatience = 10s;

// A client connection spoken to byte for byte, to see what the service does with the connection
// itself: when it answers, when it ends it.
class RawConnection {
public:
    explicit RawConnection(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_connected; }

    bool send(const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    // One whole answer (head and a body of its Content-Length), or nothing when the connection ends
    // or the limit passes first.
    std::optional<std::string> answer(std::chrono::milliseconds limit = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const size_t headEnd = m_received.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                const size_t length = lengthOf(m_received.substr(0, headEnd));
                if (m_received.size() >= headEnd + 4 + length) {
                    std::string whole = m_received.substr(0, headEnd + 4 + length);
                    m_received.erase(0, whole.size());
                    return whole;
                }
            }
            if (!receive(deadline))
                return std::nullopt;
        }
    }

    // Whether the service ends the connection (with no further answer) within the limit.
    bool endsWithin(std::chrono::milliseconds limit = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (receive(deadline)) {
        }
        return m_ended && m_received.empty();
    }

    // Whether the service sent something or ended the connection by now, without waiting.
    bool heardFrom() {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    static size_t lengthOf(std::string head) {
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t at = head.find("content-length:");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
    }

    // Reads what has come; false once the connection ended or the deadline passed.
    bool receive(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_ended = true;
            return false;
        }
        m_received.append(buffer, static_cast<size_t>(n));
        return true;
    }

    int m_fd = -1;
    bool m_connected = false;
    bool m_ended = false;
    std::string m_received;
};

std::string statusLine(const std::optional<std::string>& answer) {
    return answer ? answer->substr(0, answer->find("\r\n")) : "(no answer)";
}

bool closes(const std::optional<std::string>& answer) {
    return answer && answer->find("Connection: close\r\n") != std::string::npos;
}

// The backlog of the loopback TCP listener on the port, as the kernel reports it; nothing when it
// cannot be asked.
std::optional<unsigned> listenBacklog(int port) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = 1u << 10; // listening
    std::optional<unsigned> backlog;
    if (::send(fd, &message, sizeof message, 0) == static_cast<ssize_t>(sizeof message)) {
        alignas(nlmsghdr) char buffer[16384];
        bool done = false;
        while (!done) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            int left = static_cast<int>(n);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left);
                 header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto* diag = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (ntohs(diag->id.idiag_sport) == port)
                    backlog = diag->idiag_wqueue;
            }
        }
    }
    ::close(fd);
    return backlog;
}

const std::string kTileRequest = "GET /tiles/0/0/0.png HTTP/1.1\r\nHost: 127.0.0.1\r\n";
// A sign-in's head without its length, and its body of 33 bytes.
const std::string kSignIn = "POST /token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n";
const std::string kSignInBody = "password=demo&uid=U&username=demo";

} // namespace

TEST(FleetHeadReader, endsAHeadAtItsBlankLineWithinItsCaps) {
    struct Case {
        const char* name;
        std::string bytes;
        HeadReader::State state;
    };
    const std::string line = "X-A: 1\r\n";            // 8 bytes
    const std::string request = "GET / HTTP/1.1\r\n"; // 16 bytes
    // Caps of 64 bytes and 4 lines.
    const Case cases[] = {
        {"whole", request + line + "\r\n", HeadReader::State::Complete},
        {"not yet ended", request + line, HeadReader::State::Incomplete},
        {"blank line not yet whole", request + line + "\r", HeadReader::State::Incomplete},
        {"four lines", request + line + line + line + "\r\n", HeadReader::State::Complete},
        {"five lines", request + line + line + line + line + "\r\n", HeadReader::State::TooLarge},
        {"five lines, not yet ended", request + line + line + line + line, HeadReader::State::TooLarge},
        {"64 bytes", request + "X-A: " + std::string(39, 'a') + "\r\n\r\n", HeadReader::State::Complete},
        {"65 bytes", request + "X-A: " + std::string(40, 'a') + "\r\n\r\n", HeadReader::State::TooLarge},
        {"a line that never ends", request + "X-A: " + std::string(100, 'a'), HeadReader::State::TooLarge},
        {"bare line feeds", "GET / HTTP/1.1\nX-A: 1\n\n", HeadReader::State::Malformed},
        {"body after the head", request + line + "\r\n" + std::string(500, 'b'), HeadReader::State::Complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadReader whole(64, 4);
        EXPECT_EQ(whole.add(c.bytes), c.state);
        HeadReader byByte(64, 4);
        for (char byte : c.bytes)
            byByte.add(std::string_view(&byte, 1));
        EXPECT_EQ(byByte.state(), c.state);
        if (c.state == HeadReader::State::Complete) {
            // Nothing that came with the head is lost: the body follows it.
            EXPECT_EQ(whole.take(), c.bytes);
            EXPECT_FALSE(whole.started());
        }
    }
}

TEST(FleetHeadReader, theNextRequestStartsFromWhatCameAfterTheLast) {
    HeadReader reader(64, 4);
    EXPECT_EQ(reader.restart("GET /a HTTP/1.1\r\n\r\nGET /b"), HeadReader::State::Complete);
    EXPECT_EQ(reader.restart(""), HeadReader::State::Incomplete);
    EXPECT_FALSE(reader.started());
    EXPECT_EQ(reader.restart("GET /b HTTP/1.1\r\n"), HeadReader::State::Incomplete);
    EXPECT_TRUE(reader.started());
}

class FleetConnections : public FleetServiceFixture {
protected:
    // Limits long enough not to end a connection in a test that does not wait for it.
    static fleet::FleetSettings patient() {
        auto s = settings();
        s.logRequests = false;
        s.keepAliveIdle = 60s;
        s.headerDeadline = 60s;
        return s;
    }
};

TEST_F(FleetConnections, headsOverTheCapsAreRefusedAndTheirConnectionsEnd) {
    startServer(patient());
    struct Case {
        const char* name;
        std::string head;
        const char* status;
    };
    // With the request line and Host, 100 and 101 lines.
    std::string someLines;
    for (int i = 0; i < 98; ++i)
        someLines += "X-Line-" + std::to_string(i) + ": 1\r\n";
    const std::string manyLines = someLines + "X-Line-98: 1\r\n";
    std::string bigLines;
    for (int i = 0; i < 4; ++i)
        bigLines += "X-Big-" + std::to_string(i) + ": " + std::string(3950, 'a') + "\r\n";
    const Case cases[] = {
        {"one header of 20,000 bytes", kTileRequest + "X-Big: " + std::string(20000, 'a') + "\r\n\r\n",
         "HTTP/1.1 431 Request header fields too large"},
        {"headers of 16,000 bytes in all", kTileRequest + bigLines + "\r\n", "HTTP/1.1 200 OK"},
        {"101 lines", kTileRequest + manyLines + "\r\n", "HTTP/1.1 431 Request header fields too large"},
        {"100 lines", kTileRequest + someLines + "\r\n", "HTTP/1.1 200 OK"},
        {"ended by bare line feeds", "GET /tiles/0/0/0.png HTTP/1.1\nHost: 127.0.0.1\n\n",
         "HTTP/1.1 400 Bad request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(m_server->port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(c.head));
        const auto answer = connection.answer();
        EXPECT_EQ(statusLine(answer), c.status);
        if (std::string(c.status) != "HTTP/1.1 200 OK") {
            EXPECT_TRUE(closes(answer));
            EXPECT_TRUE(connection.endsWithin());
        }
    }
}

TEST_F(FleetConnections, aSlowSenderIsCutOffAtTheDeadlineHoweverOftenItSends) {
    auto s = patient();
    s.headerDeadline = 300ms;
    startServer(s);
    struct Case {
        const char* name;
        std::string start;
    };
    // The head never ends, or the body never comes whole.
    const Case cases[] = {
        {"head", kTileRequest + "X-Slow: "},
        {"body", kSignIn + "Content-Length: 1000\r\n\r\npassword="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(m_server->port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(c.start));
        // A byte every 20 ms, far more often than the deadline, for up to 10 s.
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        while (!connection.heardFrom() && std::chrono::steady_clock::now() < giveUp) {
            if (!connection.send("a"))
                break;
            std::this_thread::sleep_for(20ms);
        }
        const auto answer = connection.answer(1s);
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 408 Request timeout");
        EXPECT_TRUE(closes(answer));
        EXPECT_TRUE(connection.endsWithin());
    }
}

TEST_F(FleetConnections, requestsThatCannotBeFramedAreRefusedAtOnceAndTheirConnectionsEnd) {
    // A minute to come in whole: an answer only at the deadline is no answer here.
    startServer(patient());
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    };
    const std::string length = "Content-Length: 33\r\n";
    const Case cases[] = {
        {"a negative length", kSignIn + "Content-Length: -1\r\n\r\n" + kSignInBody, "400 Bad request"},
        {"a length beyond 64 bits", kSignIn + "Content-Length: 99999999999999999999999\r\n\r\n",
         "413 Payload too large"},
        {"a length over the body cap", kSignIn + "Content-Length: 2000000\r\n\r\n", "413 Payload too large"},
        {"a length with letters", kSignIn + "Content-Length: 12abc\r\n\r\n" + kSignInBody, "400 Bad request"},
        {"a length with a sign", kSignIn + "Content-Length: +33\r\n\r\n" + kSignInBody, "400 Bad request"},
        {"two lengths that differ", kSignIn + length + "Content-Length: 34\r\n\r\n" + kSignInBody + "&",
         "400 Bad request"},
        {"a length and a coding", kSignIn + length + "Transfer-Encoding: chunked\r\n\r\n" + kSignInBody,
         "400 Bad request"},
        {"a coding without chunked", kSignIn + "Transfer-Encoding: gzip\r\n\r\n" + kSignInBody,
         "400 Bad request"},
        {"another coding before chunked", kSignIn + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n",
         "501 Not implemented"},
        {"a line without a colon", kSignIn + "X-No-Colon\r\n" + length + "\r\n" + kSignInBody,
         "400 Bad request"},
        {"a space before the colon", kSignIn + "Content-Length : 33\r\n\r\n" + kSignInBody,
         "400 Bad request"},
        {"a folded line", kSignIn + "X-A: 1\r\n 2\r\n" + length + "\r\n" + kSignInBody, "400 Bad request"},
        {"a malformed chunk", kSignIn + "Transfer-Encoding: chunked\r\n\r\nzz\r\n" + kSignInBody,
         "400 Bad request"},
        {"a request line of two words", "GET /tiles/0/0/0.png\r\nHost: 127.0.0.1\r\n\r\n", "400 Bad request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(m_server->port());
        ASSERT_TRUE(connection.connected());
        ASSERT_TRUE(connection.send(c.request));
        const auto answer = connection.answer();
        EXPECT_EQ(statusLine(answer), std::string("HTTP/1.1 ") + c.status);
        EXPECT_TRUE(closes(answer));
        EXPECT_TRUE(connection.endsWithin());
    }
}

TEST_F(FleetConnections, bodiesFramedAsClientsFrameThemAreReadToTheirEnd) {
    startServer(patient());
    struct Case {
        const char* name;
        std::string request;
        // What the first answer holds.
        const char* mark;
    };
    const std::string requestLike = "GET /nowhere HTTP/1.1\r\nHost: 1\r\n\r\n";
    const Case cases[] = {
        {"a length", kSignIn + "Content-Length: 33\r\n\r\n" + kSignInBody, "access_token"},
        {"a length in lower case, spaced", kSignIn + "content-length:  33 \r\n\r\n" + kSignInBody,
         "access_token"},
        {"the same length twice", kSignIn + "Content-Length: 33\r\nContent-Length: 33\r\n\r\n" + kSignInBody,
         "access_token"},
        {"chunks",
         kSignIn + "Transfer-Encoding: chunked\r\n\r\n10\r\n" + kSignInBody.substr(0, 16) + "\r\n11;x=y\r\n" +
             kSignInBody.substr(16) + "\r\n0\r\n\r\n",
         "access_token"},
        // A body that reads like a request: taken for one, it would be answered 404.
        {"a body to a GET",
         kTileRequest + "Content-Length: " + std::to_string(requestLike.size()) + "\r\n\r\n" + requestLike,
         "image/png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(m_server->port());
        ASSERT_TRUE(connection.connected());
        // The next request comes with it, on the same connection.
        ASSERT_TRUE(connection.send(c.request + kTileRequest + "\r\n"));
        const auto first = connection.answer();
        ASSERT_EQ(statusLine(first), "HTTP/1.1 200 OK");
        EXPECT_NE(first->find(c.mark), std::string::npos);
        EXPECT_FALSE(closes(first));
        const auto second = connection.answer();
        ASSERT_EQ(statusLine(second), "HTTP/1.1 200 OK");
        EXPECT_NE(second->find("image/png"), std::string::npos);
    }
}

TEST_F(FleetConnections, aClientThatWaitsToSendItsBodyIsToldToGoOnOnce) {
    startServer(patient());
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(kSignIn + "Content-Length: 33\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_EQ(statusLine(connection.answer()), "HTTP/1.1 100 Continue");
    ASSERT_TRUE(connection.send(kSignInBody + kTileRequest + "\r\n"));
    const auto signedIn = connection.answer();
    ASSERT_EQ(statusLine(signedIn), "HTTP/1.1 200 OK");
    EXPECT_NE(signedIn->find("access_token"), std::string::npos);
    const auto tile = connection.answer();
    ASSERT_EQ(statusLine(tile), "HTTP/1.1 200 OK");
    EXPECT_NE(tile->find("image/png"), std::string::npos);
}

TEST_F(FleetConnections, anIdleKeptAliveConnectionIsClosedAfterTheIdleWait) {
    auto s = patient();
    s.keepAliveIdle = 200ms;
    startServer(s);
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    ASSERT_TRUE(connection.send(kTileRequest + "\r\n"));
    const auto answer = connection.answer();
    EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_FALSE(closes(answer));
    // Closed without a word, as a client that reuses it may race with the close.
    EXPECT_TRUE(connection.endsWithin());
}

TEST_F(FleetConnections, aConnectionServesAtMostItsNumberOfRequests) {
    auto s = patient();
    s.requestsPerConnection = 3;
    startServer(s);
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(connection.send(kTileRequest + "\r\n"));
        const auto answer = connection.answer();
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
        EXPECT_EQ(closes(answer), i == 3);
    }
    EXPECT_TRUE(connection.endsWithin());
}

TEST_F(FleetConnections, requestsSentTogetherAreAnsweredInOrderOnTheirConnection) {
    startServer(patient());
    const std::string login = "POST /token?grant_type=password HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 33\r\n\r\n"
                              "password=demo&uid=U&username=demo";
    RawConnection connection(m_server->port());
    ASSERT_TRUE(connection.connected());
    // The login's body and the next request arrive with the login's head.
    ASSERT_TRUE(connection.send(login + kTileRequest + "\r\n" + "GET /nowhere HTTP/1.1\r\nHost: 1\r\n\r\n"));
    const auto first = connection.answer();
    ASSERT_EQ(statusLine(first), "HTTP/1.1 200 OK");
    EXPECT_NE(first->find("access_token"), std::string::npos);
    const auto second = connection.answer();
    ASSERT_EQ(statusLine(second), "HTTP/1.1 200 OK");
    EXPECT_NE(second->find("image/png"), std::string::npos);
    EXPECT_EQ(statusLine(connection.answer()), "HTTP/1.1 404 Not Found");
}

TEST_F(FleetConnections, idleAndSlowClientsLeaveTheWorkersToOthers) {
    auto s = patient();
    s.threads = 1;
    startServer(s);
    std::vector<std::unique_ptr<RawConnection>> hostile;
    for (int i = 0; i < 4; ++i) {
        // Answered once, then silent.
        auto idle = std::make_unique<RawConnection>(m_server->port());
        ASSERT_TRUE(idle->send(kTileRequest + "\r\n"));
        ASSERT_EQ(statusLine(idle->answer()), "HTTP/1.1 200 OK");
        hostile.push_back(std::move(idle));
        // Half a head, then silent.
        auto slow = std::make_unique<RawConnection>(m_server->port());
        ASSERT_TRUE(slow->send(kTileRequest + "X-Slow: a"));
        hostile.push_back(std::move(slow));
    }
    // Each of them would hold the one worker for a minute; a newcomer is answered all the same.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RawConnection newcomer(m_server->port());
        ASSERT_TRUE(newcomer.send(kTileRequest + "\r\n"));
        EXPECT_EQ(statusLine(newcomer.answer()), "HTTP/1.1 200 OK");
    }
    for (const auto& connection : hostile)
        EXPECT_FALSE(connection->heardFrom());
}

TEST_F(FleetConnections, slowBodiesLeaveTheWorkersToOthers) {
    auto s = patient();
    s.threads = 2;
    startServer(s);
    // Whole heads, the first bytes of their bodies, then silence: more of them than workers.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 4; ++i) {
        auto connection = std::make_unique<RawConnection>(m_server->port());
        ASSERT_TRUE(connection->send(kSignIn + "Content-Length: 33\r\n\r\n" + kSignInBody.substr(0, 4)));
        slow.push_back(std::move(connection));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RawConnection newcomer(m_server->port());
        ASSERT_TRUE(newcomer.send(kTileRequest + "\r\n"));
        EXPECT_EQ(statusLine(newcomer.answer()), "HTTP/1.1 200 OK");
    }
    // Their bodies, once whole, are served.
    for (const auto& connection : slow) {
        EXPECT_FALSE(connection->heardFrom());
        ASSERT_TRUE(connection->send(kSignInBody.substr(4)));
        const auto answer = connection->answer();
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
        EXPECT_NE(answer->find("access_token"), std::string::npos);
    }
}

TEST_F(FleetConnections, theListenerQueuesAsManyConnectionsAsItIsToldTo) {
    // A backlog of a few connections turns away a burst of clients; each comes back only after
    // its own retry, a second or more later.
    for (int backlog : {1024, 300}) {
        SCOPED_TRACE(backlog);
        auto s = patient();
        s.backlog = backlog;
        startServer(s);
        const auto reported = listenBacklog(m_server->port());
        ASSERT_TRUE(reported) << "the kernel did not report the listener";
        // The kernel caps it at the machine's limit.
        unsigned machineLimit = 4096;
        if (std::FILE* file = std::fopen("/proc/sys/net/core/somaxconn", "r")) {
            if (std::fscanf(file, "%u", &machineLimit) != 1)
                machineLimit = 4096;
            std::fclose(file);
        }
        EXPECT_EQ(*reported, std::min(static_cast<unsigned>(backlog), machineLimit));
    }
}

TEST(FleetConnectionFront, largeBodiesWaitInTurnForRoomWhileSmallOnesGoOn) {
    fleet::ConnectionLimits limits;
    limits.threads = 2;
    limits.idleWait = 60s;
    limits.headDeadline = 60s;
    // Room for one body of 200 KiB beyond the part of each that is always read, not for two.
    limits.bodiesHeld = 200 << 10;
    // Answers with the number of bytes the request held.
    fleet::ConnectionFront front(
        limits,
        [](fleet::ConnectionStream& stream, bool) {
            char buffer[65536];
            size_t total = 0;
            ssize_t n;
            while ((n = stream.read(buffer, sizeof buffer)) > 0)
                total += static_cast<size_t>(n);
            const std::string answer =
                "HTTP/1.1 200 OK\r\nX-Bytes: " + std::to_string(total) + "\r\nContent-Length: 0\r\n\r\n";
            return stream.write(answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        },
        [](int status) {
            return "HTTP/1.1 " + std::to_string(status) + " Refused\r\nContent-Length: 0\r\n\r\n";
        });
    std::string error;
    ASSERT_TRUE(front.start("127.0.0.1", 0, error)) << error;

    const size_t large = 300 << 10;
    const std::string head =
        "POST /upload HTTP/1.1\r\nHost: 1\r\nContent-Length: " + std::to_string(large) + "\r\n\r\n";
    const auto bytesOf = [](const std::optional<std::string>& answer) {
        const size_t at = answer ? answer->find("X-Bytes: ") : std::string::npos;
        return at == std::string::npos ? 0 : std::stoul(answer->substr(at + 9));
    };
    // The first large body has room; the second waits for it.
    RawConnection first(front.port());
    RawConnection second(front.port());
    ASSERT_TRUE(first.send(head + std::string(large / 2, 'a')));
    ASSERT_TRUE(second.send(head + std::string(large / 2, 'b')));
    // Each round trip takes the front through at least one pass over every connection, so that both
    // large bodies are read past the part of each that is always read before the small one comes.
    for (int pass = 0; pass < 8; ++pass) {
        RawConnection probe(front.port());
        ASSERT_TRUE(probe.send("GET / HTTP/1.1\r\nHost: 1\r\n\r\n"));
        ASSERT_EQ(statusLine(probe.answer()), "HTTP/1.1 200 OK");
    }
    // A small body is read and served meanwhile, also when it comes in parts: a request on a newer
    // connection is answered only after the first part was read.
    RawConnection small(front.port());
    ASSERT_TRUE(small.send("POST /small HTTP/1.1\r\nHost: 1\r\nContent-Length: 1000\r\n\r\n" +
                           std::string(500, 'c')));
    RawConnection newer(front.port());
    ASSERT_TRUE(newer.send("GET / HTTP/1.1\r\nHost: 1\r\n\r\n"));
    EXPECT_EQ(statusLine(newer.answer()), "HTTP/1.1 200 OK");
    ASSERT_TRUE(small.send(std::string(500, 'c')));
    const auto smallAnswer = small.answer();
    EXPECT_EQ(statusLine(smallAnswer), "HTTP/1.1 200 OK");
    EXPECT_GT(bytesOf(smallAnswer), 1000u);
    // Both large bodies, once whole, are served whole: the second once the first no longer holds its
    // room, as its sender may wait for the service to read before it can send the rest.
    ASSERT_TRUE(first.send(std::string(large - large / 2, 'a')));
    ASSERT_TRUE(second.send(std::string(large - large / 2, 'b')));
    for (RawConnection* connection : {&first, &second}) {
        const auto answer = connection->answer();
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
        EXPECT_EQ(bytesOf(answer), head.size() + large);
    }
    front.stop();
}
