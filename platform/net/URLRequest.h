#pragma once

#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URL.h"

#include <optional>
#include <string>

namespace platform {

// An HTTP token character (RFC 9110): what a method or a header name is made of.
bool isTokenCharacter(char c);

// How a request may use locally cached answers. This client keeps no local cache, so every
// policy loads the answer from the server.
enum class URLRequestCachePolicy {
    UseProtocolCachePolicy = 0,
    ReloadIgnoringLocalCacheData = 1,
    ReturnCacheDataElseLoad = 2,
    ReturnCacheDataDontLoad = 3,
    ReloadIgnoringLocalAndRemoteCacheData = 4,
    ReloadRevalidatingCacheData = 5,
};

// A fully prepared HTTP request: URL, method, header fields in order, body, time-out.
class URLRequest {
public:
    static constexpr double kDefaultTimeoutInterval = 60.0;

    explicit URLRequest(URL url,
                        URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeoutInterval = kDefaultTimeoutInterval);

    const URL& url() const { return m_url; }
    void setURL(URL url) { m_url = std::move(url); }

    // "GET" unless set.
    const std::string& HTTPMethod() const { return m_method; }
    void setHTTPMethod(std::string method);

    // Nothing means no body; an empty body is a body of zero bytes.
    const std::optional<std::string>& HTTPBody() const { return m_body; }
    void setHTTPBody(std::optional<std::string> body) { m_body = std::move(body); }

    // Seconds the request may stay without any transfer before it fails as timed out; a value
    // that is not positive means the default.
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds);

    URLRequestCachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(URLRequestCachePolicy policy) { m_cachePolicy = policy; }

    // Sets a header field: a field of the same name (letter case aside) is replaced where it
    // stands, under the new name; otherwise the field is added at the end. Names and values
    // holding line breaks or NUL, and names that are no header token, throw
    // std::invalid_argument: they would smuggle other header lines into the request.
    void setValue(const std::string& value, const std::string& field);
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    const HTTPHeaderFields& allHTTPHeaderFields() const { return m_headers; }

private:
    URL m_url;
    std::string m_method = "GET";
    std::optional<std::string> m_body;
    double m_timeoutInterval;
    URLRequestCachePolicy m_cachePolicy;
    HTTPHeaderFields m_headers;
};

} // namespace platform
