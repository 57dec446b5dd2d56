/*
 * Checks the demo account's credentials and opens sessions under random 64-digit hexadecimal
 * tokens. Only the SHA-256 hex digests of the tokens are kept, in a set guarded by a mutex, and
 * isLive and logout hash the presented token to look it up. With a file path, the constructor
 * loads digests from the file, and each login and each successful logout rewrites it through a
 * temporary file.
 */
#include "fleet-service/SessionStore.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fleet {

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing of the secret.
bool sameText(const std::string& a, const std::string& b) {
    // A length mismatch marks a difference from the start, and the loop still runs over the longer
    // length: "ab" against "abc" gives 1.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const size_t length = std::max(a.size(), b.size());
    for (size_t i = 0; i < length; ++i) {
        const char x = i < a.size() ? a[i] : '\0';
        const char y = i < b.size() ? b[i] : '\0';
        difference |= static_cast<unsigned char>(x ^ y);
    }
    return difference == 0;
}

// Only the form digestOf writes is accepted: 64 lowercase hex digits for SHA-256's 32 bytes.
// Uppercase digits or a trailing CR fail.
bool isDigest(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Sessions are kept by their token's digest, so neither memory dumps nor the sessions file hold
// a token that would work.
std::string digestOf(const std::string& token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest gives an empty string, which is never stored, because login refuses it and
    // load keeps only 64-digit lines.
    if (EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high nibble first: 0x3f gives "3f".
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xf];
    }
    return text;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so the loop resumes at done. EINTR is retried,
        // and 0 or any other error gives false.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

SessionStore::SessionStore(std::string userName, std::string password,
                           std::optional<std::filesystem::path> file)
    : m_userName(std::move(userName)), m_password(std::move(password)), m_file(std::move(file)) {
    if (m_file)
        load();
}

// The file holds the digests of live tokens: only a plain file of this user's, private to it, is read.
void SessionStore::load() {
    // O_NOFOLLOW refuses a symlink as the final component. A missing file is not reported, because
    // on a first start there is none.
    const int fd = ::open(m_file->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            std::fprintf(stderr, "fleet-service: sessions file %s not read\n", m_file->c_str());
        return;
    }
    struct stat st {};
    std::string text;
    // The file is read only if it is a regular file owned by the effective user, with no group or
    // other permission bits, and under 16 MiB. Otherwise the store starts empty.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
        st.st_size < 16 * 1024 * 1024) {
        char buffer[4096];
        // A read error stops reading and keeps what was read so far.
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            text.append(buffer, static_cast<size_t>(n));
        }
    } else {
        std::fprintf(stderr, "fleet-service: sessions file %s ignored: not a private file of this user\n",
                     m_file->c_str());
    }
    ::close(fd);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // Lines that are not digests are skipped, a last line without a newline is still read, and
        // repeated digests collapse into one entry of the set.
        if (const auto line = text.substr(start, end - start); isDigest(line))
            m_digests.insert(line);
        start = end + 1;
    }
}

// Written to a temporary and renamed, so a service stopped midway leaves the former file whole.
void SessionStore::save() const {
    std::string text;
    for (const auto& digest : m_digests)
        text += digest + "\n";
    const std::string temporary = m_file->string() + ".tmp";
    // O_TRUNC clears a temporary left over from an earlier run. The open mode applies only to a
    // new file, so fchmod sets 0600 on an existing one too.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // fsync puts the contents on disk before rename lets the new file take the old name.
    bool ok = fd >= 0 && ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (fd >= 0 && ::close(fd) != 0)
        ok = false;
    // On failure the temporary is removed and the set in memory is kept, so the sessions stay live
    // until a restart.
    if (ok && ::rename(temporary.c_str(), m_file->c_str()) == 0)
        return;
    ::unlink(temporary.c_str());
    std::fprintf(stderr, "fleet-service: sessions file %s not written\n", m_file->c_str());
}

SessionStore::Login SessionStore::login(const std::string& userName, const std::string& password) {
    // Both comparisons run before either result is used, so the time taken does not tell which of
    // the two differed.
    const bool nameMatches = sameText(userName, m_userName);
    const bool passwordMatches = sameText(password, m_password);
    if (!nameMatches || !passwordMatches)
        return {LoginOutcome::Refused, {}};
    // The token is drawn and hashed before the lock is taken; only the set and the file are
    // touched under it.
    auto token = randomToken();
    if (!token)
        return {LoginOutcome::NoRandomSource, {}};
    // Without a digest no session can be kept, as without a random token.
    const auto digest = digestOf(*token);
    if (digest.empty())
        return {LoginOutcome::NoRandomSource, {}};
    std::lock_guard lock(m_mutex);
    m_digests.insert(digest);
    if (m_file)
        save();
    return {LoginOutcome::Opened, *token};
}

bool SessionStore::isLive(const std::string& token) const {
    std::lock_guard lock(m_mutex);
    // An empty token is refused before any hashing.
    return !token.empty() && m_digests.count(digestOf(token)) > 0;
}

bool SessionStore::logout(const std::string& token) {
    std::lock_guard lock(m_mutex);
    // An unknown or already-ended token erases nothing and returns false without rewriting the
    // file.
    if (token.empty() || m_digests.erase(digestOf(token)) == 0)
        return false;
    if (m_file)
        save();
    return true;
}

size_t SessionStore::liveCount() const {
    std::lock_guard lock(m_mutex);
    return m_digests.size();
}

std::optional<std::string> SessionStore::randomToken() {
    uint8_t bytes[32];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may return fewer bytes than asked, so the loop fills the rest. EINTR is
        // retried, and any other error gives nullopt.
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
    // The 32 bytes become 64 digits, high nibble first, matching the form that isDigest accepts.
    for (uint8_t b : bytes) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

} // namespace fleet
