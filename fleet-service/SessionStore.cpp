#include "fleet-service/SessionStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <sys/random.h>

namespace fleet {

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing of the secret.
bool sameText(const std::string& a, const std::string& b) {
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const size_t length = std::max(a.size(), b.size());
    for (size_t i = 0; i < length; ++i) {
        const char x = i < a.size() ? a[i] : '\0';
        const char y = i < b.size() ? b[i] : '\0';
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

} // namespace

SessionStore::SessionStore(std::string userName, std::string password)
    : m_userName(std::move(userName)), m_password(std::move(password)) {}

SessionStore::Login SessionStore::login(const std::string& userName, const std::string& password) {
    const bool nameMatches = sameText(userName, m_userName);
    const bool passwordMatches = sameText(password, m_password);
    if (!nameMatches || !passwordMatches)
        return {LoginOutcome::Refused, {}};
    auto token = randomToken();
    if (!token)
        return {LoginOutcome::NoRandomSource, {}};
    std::lock_guard lock(m_mutex);
    m_tokens.insert(*token);
    return {LoginOutcome::Opened, *token};
}

bool SessionStore::isLive(const std::string& token) const {
    std::lock_guard lock(m_mutex);
    return !token.empty() && m_tokens.count(token) > 0;
}

bool SessionStore::logout(const std::string& token) {
    std::lock_guard lock(m_mutex);
    return m_tokens.erase(token) > 0;
}

size_t SessionStore::liveCount() const {
    std::lock_guard lock(m_mutex);
    return m_tokens.size();
}

std::optional<std::string> SessionStore::randomToken() {
    uint8_t bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += static_cast<size_t>(got);
    }
    static const char* const kHex = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

} // namespace fleet
