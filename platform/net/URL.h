#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A URL made from its text. Only texts made of characters that may stand in a URL (percent
// escapes included) and that start with a scheme are accepted; the text is kept as given.
class URL {
public:
    // The URL of the text, or nothing when the text is no valid URL.
    static std::optional<URL> URLWithString(std::string_view text);

    // The text the URL was made from.
    const std::string& absoluteString() const { return m_text; }
    // Lower-case scheme ("http").
    std::string scheme() const;
    // Host without brackets or port ("127.0.0.1", "::1", "fleet.example.com"); empty when none.
    std::string host() const;
    // The text after the first "?" up to any "#", or nothing when the URL has no "?".
    std::optional<std::string> query() const;
    // The text after the first "#", or nothing.
    std::optional<std::string> fragment() const;

private:
    explicit URL(std::string text) : m_text(std::move(text)) {}

    std::string m_text;
};

} // namespace platform
