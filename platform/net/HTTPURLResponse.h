#pragma once

#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The status and header fields of an HTTP answer, as received.
class HTTPURLResponse {
public:
    HTTPURLResponse(URL url, int64_t statusCode, HTTPHeaderFields headerFields);

    // The URL that answered (after any redirects).
    const URL& url() const { return m_url; }
    int64_t statusCode() const { return m_statusCode; }
    const HTTPHeaderFields& allHeaderFields() const { return m_headerFields; }

    // The value of a field (letter case of the name aside); repeated fields are joined by ", ".
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // The media type of the "Content-Type" field in lower case without parameters ("text/html"),
    // or the empty text when there is none.
    std::string MIMEType() const;
    // The charset parameter of the "Content-Type" field in lower case, or nothing.
    std::optional<std::string> textEncodingName() const;

private:
    URL m_url;
    int64_t m_statusCode;
    HTTPHeaderFields m_headerFields;
};

} // namespace platform
