/*
 * Checks and stores the parts of an HTTP request: methods and header names must be tokens, header
 * values may not hold line breaks or NUL, and header lookup ignores letter case.
 */
#include "platform/net/URLRequest.h"

#include <stdexcept>

namespace platform {

bool isTokenCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

URLRequest::URLRequest(URL url, URLRequestCachePolicy cachePolicy, double timeoutInterval)
    : m_url(std::move(url)), m_cachePolicy(cachePolicy) {
    // Because the constructor goes through the setter, a non-positive time-out passed here also
    // becomes the default.
    setTimeoutInterval(timeoutInterval);
}

void URLRequest::setHTTPMethod(std::string method) {
    if (method.empty())
        throw std::invalid_argument("empty HTTP method");
    for (char c : method) {
        if (!isTokenCharacter(c))
            throw std::invalid_argument("HTTP method is no token");
    }
    m_method = std::move(method);
}

void URLRequest::setTimeoutInterval(double seconds) {
    // Zero, negatives and NaN all fail the test, so 0.0 or -5 store kDefaultTimeoutInterval (60).
    m_timeoutInterval = seconds > 0.0 ? seconds : kDefaultTimeoutInterval;
}

void URLRequest::setValue(const std::string& value, const std::string& field) {
    if (field.empty())
        throw std::invalid_argument("empty header name");
    for (char c : field) {
        if (!isTokenCharacter(c))
            throw std::invalid_argument("header name is no token");
    }
    // The explicit length of 3 keeps the NUL byte in the set; a plain string literal would end
    // before it.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw std::invalid_argument("header value holds a line break");
    for (auto& entry : m_headers) {
        if (headerNamesEqual(entry.first, field)) {
            // The field keeps its position, so setting "content-type" over "Content-Type" keeps
            // the slot but stores the new spelling.
            entry = {field, value};
            return;
        }
    }
    m_headers.emplace_back(field, value);
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(std::string_view field) const {
    for (const auto& entry : m_headers) {
        if (headerNamesEqual(entry.first, field))
            return entry.second;
    }
    return std::nullopt;
}

} // namespace platform
