/*
 * Holds the service base URL for the process: the compile-time VELMORO_BASE_URL value until
 * takeFromEnvironment stores an override read from the environment variable of the same name. The
 * override lives in a function-local optional that a function-local mutex guards, so current() and
 * takeFromEnvironment() may run on different threads. problemWith changes no state.
 * takeFromEnvironment runs it before anything is stored and passes on the first problem it finds
 * as a sentence. An unset or invalid variable leaves current() on the built-in URL.
 */
#include "service/ServiceBaseURL.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#ifndef VELMORO_BASE_URL
#error "VELMORO_BASE_URL must name the service base URL"
#endif

namespace {

// Function-local statics are built on first use, so the mutex and the stored value exist before
// any caller needs them, whatever the static initialisation order.
std::mutex& lock() {
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& taken() {
    static std::optional<std::string> value;
    return value;
}

bool isHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
}

bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

std::string ServiceBaseURL::builtIn() {
    return VELMORO_BASE_URL;
}

std::string ServiceBaseURL::current() {
    std::lock_guard<std::mutex> guard(lock());
    // The result is a copy taken under the lock, so a caller never reads the override while
    // another thread writes it.
    return taken() ? *taken() : builtIn();
}

std::optional<std::string> ServiceBaseURL::takeFromEnvironment() {
    const char* value = std::getenv(kEnvironmentVariable);
    // Only an unset variable gives no message. A variable set to the empty text is not treated as
    // unset: it fails problemWith with "it is empty".
    if (!value)
        return std::nullopt;
    if (auto problem = problemWith(value))
        return std::string(kEnvironmentVariable) + " \"" + value +
               "\" is not a service base URL: " + *problem;
    // Only a value that passed the check is stored, and the lock is held just for that write.
    std::lock_guard<std::mutex> guard(lock());
    taken() = value;
    return std::nullopt;
}

std::optional<std::string> ServiceBaseURL::problemWith(const std::string& text) {
    if (text.empty())
        return "it is empty";
    // The text goes into every request's URL and log line as it is.
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte >= 0x7f;
        }))
        return "it holds a space, a control character or a character outside ASCII";
    const auto separator = text.find("://");
    // With no "://" the scheme is empty and fails the next check, so the substr below never starts
    // from npos.
    std::string scheme = separator == std::string::npos ? "" : text.substr(0, separator);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
    if (scheme != "http" && scheme != "https")
        return "the scheme must be http or https";
    const std::string rest = text.substr(separator + 3);
    if (rest.find_first_of("?#") != std::string::npos)
        return "it must have no query or fragment";
    const auto slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    if (authority.find('@') != std::string::npos)
        return "it must carry no user name or password";
    std::string host = authority;
    std::string port;
    if (!authority.empty() && authority.front() == '[') {
        // An IPv6 address in brackets.
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return "the host's \"[\" is not closed";
        // For "[::1]:8080", host is "::1" and after is ":8080", which gives port "8080". Only hex
        // digits, colons and dots pass the host check.
        host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return "the host is not a name or an address";
        if (!after.empty())
            port = after.substr(1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            }))
            return "the host is not a name or an address";
    } else {
        const auto colon = authority.find(':');
        if (colon != std::string::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty())
                return "the port is empty";
        }
        if (host.empty())
            return "it names no host";
        if (!std::all_of(host.begin(), host.end(), isHostCharacter))
            return "the host is not a name or an address";
    }
    // Catches a bracketed host followed by a bare ":", whose empty port the bracket branch lets
    // through.
    if (authority.find(':') != std::string::npos && authority.back() == ':')
        return "the port is empty";
    if (!port.empty() &&
        (!isDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535))
        return "the port must be a number from 1 to 65535";
    if (text.back() == '/')
        return "it must not end in \"/\", since every request path begins with one";
    return std::nullopt;
}
