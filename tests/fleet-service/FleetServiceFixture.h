/*
 * Shared gtest fixture for the fleet service tests, plus two checks on text made of lower-case hex
 * digits. SetUp starts a FleetServer on port 0 with a fixed moment and eight threads, then opens
 * an httplib client on the port the server reports. The server's log callback appends each line to
 * a vector under a mutex, because it may run on server threads while a test reads the vector
 * through logLines. Tests restart the server with other settings through startServer, and helpers
 * wrap login, bearer-authorized gets, lenient JSON parsing and the /_admin endpoints.
 */
#pragma once

#include "fleet-service/FleetServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Lower-case hexadecimal digits only, and `lengths` of them.
inline bool isLowerHex(std::string_view text, std::initializer_list<size_t> lengths) {
    // The size must be one of lengths, so an empty text passes only when 0 is listed.
    return std::find(lengths.begin(), lengths.end(), text.size()) != lengths.end() &&
           std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A hex colour text: "#" and three or six lower-case digits.
inline bool isHexColour(std::string_view text) {
    // "#a1b2c3" passes; "#A1B2C3" fails, because upper-case digits are refused.
    return !text.empty() && text.front() == '#' && isLowerHex(text.substr(1), {3, 6});
}

// A fleet service on a free loopback port with the clock held at a Monday morning, reached over
// real HTTP. Log lines are kept for the test instead of going to standard error.
class FleetServiceFixture : public ::testing::Test {
protected:
    // Parsed into FleetSettings::now by settings(), so the service works from this moment rather
    // than the real clock.
    static constexpr const char* kNow = "2026-12-14T10:00:00";

    void SetUp() override { startServer(settings()); }
    void TearDown() override {
        m_client.reset();
        if (m_server)
            m_server->stop();
    }

    static fleet::FleetSettings settings() {
        fleet::FleetSettings s;
        // Port 0 asks for any free port; the port actually used is read back through port() once
        // the server has started.
        s.port = 0;
        s.now = fleet::LocalMoment::parse(kNow);
        s.threads = 8;
        return s;
    }

    void startServer(const fleet::FleetSettings& s) {
        // Dropped first, so no client is left aimed at a server that is being replaced.
        m_client.reset();
        m_server = std::make_unique<fleet::FleetServer>(s, [this](const std::string& line) {
            // The callback may run on the server's worker threads while the test reads m_log,
            // hence the lock.
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
        std::string error;
        ASSERT_TRUE(m_server->start(error)) << error;
        m_client = newClient();
    }

    std::unique_ptr<httplib::Client> newClient() const {
        // Uses the port the running server reports, so start must already have succeeded.
        auto client = std::make_unique<httplib::Client>("127.0.0.1", m_server->port());
        client->set_tcp_nodelay(true);
        client->set_read_timeout(10, 0);
        return client;
    }

    std::vector<std::string> logLines() {
        std::lock_guard lock(m_logMutex);
        // Returns a copy, so the caller can inspect it while the server goes on logging.
        return m_log;
    }

    httplib::Result login(const std::string& user = "demo", const std::string& password = "demo") {
        // The credentials travel only in the form body; the query carries just the grant type.
        return m_client->Post("/token?grant_type=password",
                              "password=" + password +
                                  "&uid=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0&username=" + user,
                              "application/x-www-form-urlencoded; charset=utf-8");
    }

    // Logs in and returns the bearer token.
    std::string token() {
        auto result = login();
        // A failed or unanswered login yields an empty token.
        if (!result || result->status != 200)
            return {};
        return nlohmann::json::parse(result->body)["token"]["access_token"].get<std::string>();
    }

    httplib::Result get(const std::string& pathAndQuery, const std::string& bearer) {
        return m_client->Get(pathAndQuery, httplib::Headers{{"Authorization", "Bearer " + bearer}});
    }

    static nlohmann::json body(const httplib::Result& result) {
        // Parsed without exceptions: a body that is not JSON gives a discarded value instead of
        // throwing.
        return nlohmann::json::parse(result->body, nullptr, false);
    }

    httplib::Result admin(const std::string& method, const std::string& path,
                          const nlohmann::json& payload = {}) {
        // A null payload, the default, sends an empty body.
        const std::string text = payload.is_null() ? std::string() : payload.dump();
        if (method == "POST")
            return m_client->Post(path, text, "application/json");
        if (method == "PUT")
            return m_client->Put(path, text, "application/json");
        if (method == "DELETE")
            return m_client->Delete(path);
        // Any method other than POST, PUT or DELETE is sent as GET.
        return m_client->Get(path);
    }

    void setNow(const std::string& moment) {
        auto result = admin("PUT", "/_admin/now", {{"now", moment}});
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
    }

    std::unique_ptr<fleet::FleetServer> m_server;
    std::unique_ptr<httplib::Client> m_client;
    std::mutex m_logMutex;
    std::vector<std::string> m_log;
};
