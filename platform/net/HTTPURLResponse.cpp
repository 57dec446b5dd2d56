/*
 * Reads header values from a stored response. Repeated fields are joined in order. Content-Type is
 * split into a lowercased MIME type and an optional charset parameter, with whitespace trimmed and
 * quotes around the charset removed.
 */
#include "platform/net/HTTPURLResponse.h"

#include <cctype>

namespace platform {

namespace {

std::string trimmedLower(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

HTTPURLResponse::HTTPURLResponse(URL url, int64_t statusCode, HTTPHeaderFields headerFields)
    : m_url(std::move(url)), m_statusCode(statusCode), m_headerFields(std::move(headerFields)) {}

// Repeated names are joined with ", " in order, so 'a' then 'b' give 'a, b'; no match gives
// nothing.
std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const {
    std::optional<std::string> value;
    for (const auto& entry : m_headerFields) {
        if (!headerNamesEqual(entry.first, field))
            continue;
        if (value)
            *value += ", " + entry.second;
        else
            value = entry.second;
    }
    return value;
}

std::string HTTPURLResponse::MIMEType() const {
    const auto contentType = valueForHTTPHeaderField("Content-Type");
    if (!contentType)
        return {};
    // 'Text/HTML ; charset=UTF-8' gives 'text/html'; a value with no semicolon is kept whole.
    return trimmedLower(std::string_view(*contentType).substr(0, contentType->find(';')));
}

std::optional<std::string> HTTPURLResponse::textEncodingName() const {
    const auto contentType = valueForHTTPHeaderField("Content-Type");
    if (!contentType)
        return std::nullopt;
    std::string_view rest(*contentType);
    // Each pass drops everything up to the next semicolon and reads the parameter up to the one
    // after it. Parameters without '=' or with another name are skipped.
    for (size_t semicolon = rest.find(';'); semicolon != std::string_view::npos; semicolon = rest.find(';')) {
        rest.remove_prefix(semicolon + 1);
        const std::string_view parameter = rest.substr(0, rest.find(';'));
        const size_t equals = parameter.find('=');
        if (equals == std::string_view::npos || trimmedLower(parameter.substr(0, equals)) != "charset")
            continue;
        std::string value = trimmedLower(parameter.substr(equals + 1));
        // Lowercased before unquoting, so a quoted "UTF-8" becomes utf-8.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

} // namespace platform
