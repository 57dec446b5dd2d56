/*
 * Checks URL text character by character and by its scheme, then answers scheme, host, query and
 * fragment by scanning the kept text on each call, with no parsed parts stored.
 */
#include "platform/net/URL.h"

#include <cctype>

namespace platform {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Characters that may stand unescaped somewhere in a URL.
bool isURLCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    static constexpr std::string_view kAllowed = "-._~:/?#[]@!$&'()*+,;=%";
    return kAllowed.find(c) != std::string_view::npos;
}

} // namespace

std::optional<URL> URL::URLWithString(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isURLCharacter(c))
            return std::nullopt;
        // A percent sign needs two hex digits after it: in "a%4" (size 3) the sign is at 1 and 1+2
        // is not below 3, so the text is rejected.
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return std::nullopt;
    }
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return URL(std::string(text));
}

std::string URL::scheme() const {
    std::string scheme = m_text.substr(0, m_text.find(':'));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

std::string URL::host() const {
    const size_t start = m_text.find("://");
    if (start == std::string::npos)
        return {};
    std::string_view rest = std::string_view(m_text).substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string_view::npos)
        rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        // For a bracketed literal the text between the brackets is returned: "[::1]:8080" gives
        // "::1", and a missing ']' gives an empty host.
        return close == std::string_view::npos ? std::string() : std::string(rest.substr(1, close - 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

std::optional<std::string> URL::query() const {
    const size_t hash = m_text.find('#');
    const size_t question = m_text.find('?');
    // A "?" after the first "#" belongs to the fragment; with no "#", hash is npos, the largest
    // value, so question > hash never holds.
    if (question == std::string::npos || question > hash)
        return std::nullopt;
    const size_t end = hash == std::string::npos ? m_text.size() : hash;
    return m_text.substr(question + 1, end - question - 1);
}

std::optional<std::string> URL::fragment() const {
    const size_t hash = m_text.find('#');
    if (hash == std::string::npos)
        return std::nullopt;
    return m_text.substr(hash + 1);
}

} // namespace platform
