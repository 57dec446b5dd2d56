#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace fleet {

// The demo account and its sessions: a good login opens a session under a fresh bearer token,
// a logout ends it. With a sessions file the live sessions outlive a restart of the service, as a
// real service's do: a client that stored its token is still signed in when the service comes back.
class SessionStore {
public:
    SessionStore(std::string userName, std::string password, std::optional<std::filesystem::path> file = {});

    enum class LoginOutcome { Opened, Refused, NoRandomSource };
    struct Login {
        LoginOutcome outcome = LoginOutcome::Refused;
        std::string token; // the new session's bearer token when opened
    };

    // Opens a session for the account's user name and password; refuses any other pair.
    Login login(const std::string& userName, const std::string& password);
    bool isLive(const std::string& token) const;
    // Ends the session; false when the token opened none or it has ended already.
    bool logout(const std::string& token);
    size_t liveCount() const;

    // 32 bytes from the system's random source as 64 hexadecimal digits.
    static std::optional<std::string> randomToken();

private:
    void load();
    // Replaces the file with the live sessions; called with the mutex held.
    void save() const;

    const std::string m_userName;
    const std::string m_password;
    mutable std::mutex m_mutex;
    const std::optional<std::filesystem::path> m_file;
    // SHA-256 digests of the live sessions' tokens.
    std::unordered_set<std::string> m_digests;
};

} // namespace fleet
