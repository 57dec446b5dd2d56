#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ResponseObject.h"
#include "platform/net/URLRequest.h"
#include "service/ResponseKind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

// The transport under the service facade: turns one call into one HTTP request of the HTTP
// client, built on a background queue, and reports its outcome as a response kind on the main
// queue. Holds the process-wide transport settings and the shared header dictionary. Never
// instantiated.
class APIHTTPClient {
public:
    // A parameter value: a text or a number.
    using ParameterValue = std::variant<std::string, int64_t, double>;
    // Parameters by key; sent in ascending order of their keys.
    using Parameters = std::map<std::string, ParameterValue>;
    // Header fields of one call, in the order in which they are set.
    using Headers = platform::HTTPHeaderFields;
    // (answer object, kind, HTTP response or nothing, error or nothing); always on the main queue.
    using Completion = std::function<void(const platform::ResponseObject& responseObject, ResponseKind kind,
                                          const std::shared_ptr<const platform::HTTPURLResponse>& response,
                                          const platform::ErrorPtr& error)>;

    // The shared header dictionary: written on the main thread, read while requests are built in
    // the background, so every access takes its lock. Keys compare exactly; entries enumerate in
    // the order in which their keys were first added.
    class HeaderDictionary {
    public:
        // Adds the entry, or replaces the value of the entry with this key where it stands.
        void setObject(const std::string& value, const std::string& key);
        std::optional<std::string> objectForKey(const std::string& key) const;
        void removeObjectForKey(const std::string& key);
        void removeAllObjects();
        size_t count() const;
        // A copy of the entries in enumeration order.
        platform::HTTPHeaderFields entries() const;

    private:
        mutable std::mutex m_mutex;
        platform::HTTPHeaderFields m_entries;
    };

    // The content-type setting that lets each body choose its own type; no media type.
    static constexpr const char* kAutomaticContentType = "automatic";
    static constexpr int32_t kDefaultTimeoutInSeconds = 30;

    APIHTTPClient() = delete;

    // Creates the class state; runs by itself on first use, later calls do nothing.
    static void initialize();

    // The shared header dictionary itself, the same object every time.
    static HeaderDictionary& requestHeaders();

    // Does nothing: texts are always UTF-8.
    static void setDefaultTextEncoding(uint64_t encoding);
    // Replace the settings for requests built afterwards. A time-out that is not positive means
    // the HTTP client's default.
    static void setCachingPolicy(platform::URLRequestCachePolicy policy);
    static void setTimeoutInSeconds(int32_t seconds);
    // Switches the HTTP client's network activity indicator on or off.
    static void setControlsNetworkIndicator(bool on);
    // kAutomaticContentType restores the choice from the body.
    static void setRequestContentType(const std::string& contentType);

    // The "Content-type" value for a body text: with the automatic setting, JSON when the text
    // opens and closes with braces or with brackets, a form otherwise (also for the empty text);
    // always with the UTF-8 charset.
    static std::string contentTypeForRequestString(const std::string& text);
    // A parameter value as sent: numbers as their text; every byte but A-Z a-z 0-9 - . _ ~
    // percent-encoded.
    static std::string urlEncode(const ParameterValue& value);

    // The entry the facade uses: no per-call headers.
    static void JSONFromURLWithString(const std::string& urlString, const std::string& method,
                                      const std::optional<Parameters>& params,
                                      const std::optional<std::string>& bodyString, bool jsonResponse,
                                      Completion completion);
    static void JSONFromURLWithString(const std::string& urlString, const std::string& method,
                                      const std::optional<Parameters>& params,
                                      const std::optional<std::string>& bodyString,
                                      const std::optional<Headers>& headers, bool jsonResponse,
                                      Completion completion);
    // Returns at once; builds and sends the request on a background queue. A given body wins over
    // the parameters; parameters go in the query for "GET" and in a form body otherwise. The
    // completion, when given, is called exactly once, on the main queue.
    static void JSONFromURLWithStringOrBodyData(const std::string& urlString, const std::string& method,
                                                const std::optional<Parameters>& params,
                                                const std::optional<std::string>& bodyData,
                                                const std::optional<Headers>& headers, bool jsonResponse,
                                                Completion completion);

    // Classifies a failed operation, logs the outcome and calls the completion (main queue).
    static void handleError(const platform::ErrorPtr& error,
                            const std::shared_ptr<platform::HTTPRequestOperation>& operation,
                            const Completion& completion);
};
