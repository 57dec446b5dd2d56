/*
 * Builds each HTTP request on a background queue from a URL text, a method, parameters or a body,
 * the process-wide settings and the shared headers, then hands it to the main operation queue. The
 * settings and the header dictionary live in one never-destroyed state, each behind its own lock,
 * so main-thread setters and background builders can run at once. One shared completion is reached
 * by the success block, by handleError, or, when building throws, by the catch path on the main
 * queue. Failures are classified into a response kind and logged together with a size-capped,
 * secret-masked prefix of the answer.
 */
#include "service/APIHTTPClient.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/JSONResponseSerializer.h"
#include "platform/net/NeverDestroyed.h"
#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/OperationQueue.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

namespace {

constexpr const char* kContentTypeHeader = "Content-type";
constexpr const char* kContentLengthHeader = "Content-Length";
constexpr const char* kJSONContentType = "application/json";
constexpr const char* kFormContentType = "application/x-www-form-urlencoded";
constexpr const char* kCharsetName = "utf-8";
// The diagnostics of a failed request.
constexpr const char* kLogKindHTTP = "Kind = HTTP, ";
// Connection failures and time-outs get their own log texts, but handleError reports both with
// ResponseKindConnection.
constexpr const char* kLogKindConnection = "Kind = CONNECTION";
constexpr const char* kLogKindTimeout = "Kind = TIMEOUT";
constexpr const char* kLogError = "Error: ";
// What "%@" prints for nothing.
constexpr const char* kNothingText = "(null)";
// What stands in the log for a secret value.
constexpr const char* kMask = "***";
// The most of a failed answer's body that goes into its log line: enough to tell what the server
// said, without copying or scanning a huge body.
constexpr size_t kLoggedAnswerBytes = 4096;

// The settings a request is built from; by default the content type is chosen from the body, the
// time-out is 30 seconds and locally cached answers are not used.
struct Settings {
    std::string contentType = APIHTTPClient::kAutomaticContentType;
    int32_t timeoutInSeconds = APIHTTPClient::kDefaultTimeoutInSeconds;
    platform::URLRequestCachePolicy cachePolicy =
        platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
};

// The mutex guards only the settings; the header dictionary carries its own lock, so a header read
// never waits on a settings write or the reverse.
struct State {
    std::mutex mutex;
    Settings settings;
    APIHTTPClient::HeaderDictionary headers;
};

State& state() {
    // Never destroyed: requests are built on background threads, which may still run while the
    // process exits.
    static platform::NeverDestroyed<State> instance;
    return instance.get();
}

// Returns a copy taken under the lock, so one request is built from one consistent set even if a
// setter runs meanwhile.
Settings settings() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.settings;
}

// Only the first and last bytes decide: '{"a":1}' and '[1]' give JSON, 'a=1&b=2' gives a form, and
// '{]' is also a form because the pair must match. A fixed setting is returned as it is, with the
// charset appended.
std::string contentTypeFor(const std::string& text, const std::string& setting) {
    std::string type = setting;
    if (setting == APIHTTPClient::kAutomaticContentType) {
        // An empty body is an empty form: the marker itself is never sent.
        type = kFormContentType;
        if (!text.empty()) {
            const std::string pair{text.front(), text.back()};
            if (pair == "{}" || pair == "[]")
                type = kJSONContentType;
        }
    }
    return type + "; charset=" + kCharsetName;
}

// Keys go in as they stand and values through urlEncode, in the map's ascending key order: {a: "x
// y", b: 2} gives 'a=x%20y&b=2'. The empty map gives the empty text.
std::string parameterText(const APIHTTPClient::Parameters& params) {
    std::string text;
    for (const auto& [key, value] : params) {
        text += key;
        text += '=';
        text += APIHTTPClient::urlEncode(value);
        text += '&';
    }
    // Drops the '&' that follows the last pair.
    if (!text.empty())
        text.pop_back();
    return text;
}

// The URL with the parameter text in its query: after "&" when it has a query, "?" otherwise;
// ahead of any fragment, which is never sent.
platform::URL urlWithQuery(const platform::URL& url, const std::string& parameters) {
    const std::string& text = url.absoluteString();
    const size_t hash = text.find('#');
    const std::string base = text.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? std::string() : text.substr(hash);
    const char* separator = url.query() ? "&" : "?";
    auto joined = platform::URL::URLWithString(base + separator + parameters + fragment);
    // The throw reaches the catch in JSONFromURLWithStringOrBodyData, which reports
    // ResponseKindUnexpected.
    if (!joined)
        throw std::invalid_argument("the parameters make no valid URL");
    return *joined;
}

std::shared_ptr<platform::HTTPRequestOperation>
buildOperation(const std::string& urlString, const std::string& method,
               const std::optional<APIHTTPClient::Parameters>& params, std::optional<std::string> bodyData,
               const std::optional<APIHTTPClient::Headers>& headers, bool jsonResponse,
               const std::shared_ptr<const APIHTTPClient::Completion>& completion) {
    // Taken once, so the content type, the cache policy and the time-out all come from the same
    // settings.
    const Settings current = settings();

    auto url = platform::URL::URLWithString(urlString);
    // Like a failed query, this throw becomes an Unexpected outcome in the caller's catch.
    if (!url)
        throw std::invalid_argument("no valid URL");
    std::optional<std::string> body;
    // A given body wins, and the parameters are then ignored entirely, even for GET. Without a
    // body, GET moves the parameters into the query and other methods send them as a form body,
    // which is empty for an empty map.
    if (bodyData) {
        body = std::move(bodyData);
    } else if (params) {
        std::string text = parameterText(*params);
        if (method == "GET")
            url = urlWithQuery(*url, text);
        else
            body = std::move(text);
    }

    platform::URLRequest request(*url, current.cachePolicy, static_cast<double>(current.timeoutInSeconds));
    request.setHTTPMethod(method);
    // A fixed setting is sent verbatim, without the charset suffix that contentTypeFor adds. The
    // automatic setting sets a type only when there is a body, so a GET with its parameters in the
    // query carries no content type.
    if (current.contentType != APIHTTPClient::kAutomaticContentType)
        request.setValue(current.contentType, kContentTypeHeader);
    else if (body)
        request.setValue(contentTypeFor(*body, current.contentType), kContentTypeHeader);
    // entries() copies under the dictionary's lock, so this loop runs unlocked while the main
    // thread may edit the shared headers. The per-call headers are set after the shared ones,
    // which come after the content type.
    for (const auto& [name, value] : state().headers.entries())
        request.setValue(value, name);
    if (headers) {
        for (const auto& [name, value] : *headers)
            request.setValue(value, name);
    }
    if (body) {
        // The byte count of the body, read before the body is moved into the request.
        request.setValue(std::to_string(body->size()), kContentLengthHeader);
        request.setHTTPBody(std::move(body));
    }

    auto operation = std::make_shared<platform::HTTPRequestOperation>(std::move(request));
    if (jsonResponse)
        operation->setResponseSerializer(platform::JSONResponseSerializer::serializer());
    // Both blocks hold the same completion object; the success path reports ResponseKindOK with no
    // error.
    operation->setCompletionBlockWithSuccess(
        [completion](const std::shared_ptr<platform::HTTPRequestOperation>& op,
                     const platform::ResponseObject& responseObject) {
            if (*completion)
                (*completion)(responseObject, ResponseKindOK, op->response(), nullptr);
        },
        [completion](const std::shared_ptr<platform::HTTPRequestOperation>& op,
                     const platform::ErrorPtr& error) {
            // handleError checks for an empty completion itself.
            APIHTTPClient::handleError(error, op, *completion);
        });
    return operation;
}

// Gives 'Error Domain=D Code=N "text"'; a null error prints as (null).
std::string describe(const platform::ErrorPtr& error) {
    if (!error)
        return kNothingText;
    return "Error Domain=" + error->domain + " Code=" + std::to_string(error->code) + " \"" +
           error->localizedDescription() + "\"";
}

// Masking of secrets in an answer's text before it is logged.

bool isSecretKey(std::string_view key) {
    // Case-insensitive substring match: 'accessToken', 'PASSWORD2' and 'client_secret' all count
    // as secret.
    std::string lower(key);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"token", "password", "passwd", "secret"}) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipSpace(std::string_view text, size_t i) {
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// Index just past the JSON string that opens at i (or the end of an unterminated one).
size_t stringEnd(std::string_view text, size_t i) {
    // A backslash skips the next byte, so an escaped quote does not end the string. An
    // unterminated string runs to the end of the text, so a value cut off by the logging limit is
    // masked up to the end.
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

// Index just past the bare JSON value (number, literal) that starts at i; at least one character.
size_t scalarEnd(std::string_view text, size_t i) {
    size_t end = i;
    while (end < text.size() && !isSpace(text[end]) &&
           std::string_view(",:}]{[\"").find(text[end]) == std::string_view::npos)
        ++end;
    // Returning at least one past i guarantees progress, even on a stray delimiter such as '}'
    // where a value was expected.
    return end == i ? i + 1 : end;
}

bool isKeyAt(std::string_view text, size_t end) {
    const size_t j = skipSpace(text, end);
    return j < text.size() && text[j] == ':';
}

// Appends the value that starts at i with every string and number masked; returns its end.
size_t appendMaskedValue(std::string_view text, size_t i, std::string& out) {
    if (i >= text.size())
        return i;
    const char c = text[i];
    // A bare value: a string becomes "***", null stays, and a number or a literal such as true
    // becomes ***.
    if (c != '{' && c != '[') {
        const size_t end = c == '"' ? stringEnd(text, i) : scalarEnd(text, i);
        const std::string_view value = text.substr(i, end - i);
        out += c == '"' ? std::string("\"") + kMask + "\"" : value == "null" ? std::string(value) : kMask;
        return end;
    }
    // In a container, the structure, the keys (strings followed by a colon) and null are kept, and
    // every other string or bare value is masked: {"a":"x","b":[1,null]} becomes
    // {"a":"***","b":[***,null]}. Depth counts both bracket kinds alike. The close that brings it
    // back to zero ends the value, and an unclosed container runs to the end of the text.
    int depth = 0;
    while (i < text.size()) {
        const char d = text[i];
        if (d == '"') {
            const size_t end = stringEnd(text, i);
            if (isKeyAt(text, end))
                out.append(text.substr(i, end - i));
            else
                out += std::string("\"") + kMask + "\"";
            i = end;
        } else if (d == '{' || d == '[') {
            ++depth;
            out += d;
            ++i;
        } else if (d == '}' || d == ']') {
            out += d;
            ++i;
            if (--depth == 0)
                return i;
        } else if (d == ',' || d == ':' || isSpace(d)) {
            out += d;
            ++i;
        } else {
            const size_t end = scalarEnd(text, i);
            const std::string_view value = text.substr(i, end - i);
            out += value == "null" ? std::string(value) : kMask;
            i = end;
        }
    }
    return i;
}

// JSON members whose key names a secret: their values are masked, all else stays.
std::string maskJSONSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    // Copies everything and reads each string literal; only a literal followed by a colon and
    // naming a secret has its value masked, so {"token": "abc", "id": 5} gives {"token": "***",
    // "id": 5}. The values of non-secret members are scanned further, so a secret key nested
    // inside them is still found.
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        const size_t end = stringEnd(text, i);
        const std::string_view literal = text.substr(i, end - i);
        out.append(literal);
        i = end;
        const size_t colon = skipSpace(text, i);
        // The size check excludes a lone quote left by truncation, which has no name to test.
        if (colon >= text.size() || text[colon] != ':' || literal.size() < 2 ||
            !isSecretKey(literal.substr(1, literal.size() - 2)))
            continue;
        const size_t valueStart = skipSpace(text, colon + 1);
        // Copies the colon and the spaces around it as they are before the value is masked.
        out.append(text.substr(i, valueStart - i));
        i = appendMaskedValue(text, valueStart, out);
    }
    return out;
}

bool isFormKeyCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

// Form pairs ("access_token=...") whose key names a secret: their values are masked.
std::string maskFormSecrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        // A key starts only at a key character that does not follow another one, so each run of
        // key characters is read once, as a whole.
        if (!isFormKeyCharacter(text[i]) || (i > 0 && isFormKeyCharacter(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        size_t keyEnd = i;
        while (keyEnd < text.size() && isFormKeyCharacter(text[keyEnd]))
            ++keyEnd;
        out.append(text.substr(i, keyEnd - i));
        // Secret only when '=' follows the key directly: 'access_token=abc&x=1' gives
        // 'access_token=***&x=1'. A quoted JSON key never matches, since a quote follows it.
        const bool secret =
            keyEnd < text.size() && text[keyEnd] == '=' && isSecretKey(text.substr(i, keyEnd - i));
        i = keyEnd;
        if (!secret)
            continue;
        out += '=';
        size_t valueEnd = ++i;
        // The value ends at whitespace or at any of & ; " ' < , }.
        while (valueEnd < text.size() && !isSpace(text[valueEnd]) &&
               std::string_view("&;\"'<,}").find(text[valueEnd]) == std::string_view::npos)
            ++valueEnd;
        // An empty value, as in 'token=&', stays empty and is not shown as ***.
        if (valueEnd > i)
            out += kMask;
        i = valueEnd;
    }
    return out;
}

// The beginning of the answer's text with its secrets masked, and the size of the whole body when
// that is more.
std::string loggedAnswerText(const std::shared_ptr<platform::HTTPRequestOperation>& operation) {
    // Only the first kLoggedAnswerBytes bytes are read; an answer that cannot be read as text logs
    // as (null).
    const auto text = operation ? operation->responseStringPrefix(kLoggedAnswerBytes) : std::nullopt;
    if (!text)
        return kNothingText;
    // JSON masking runs first. Form masking then catches pairs in non-JSON answers and inside
    // string values left unmasked, such as "note":"password=abc".
    std::string logged = maskFormSecrets(maskJSONSecrets(*text));
    // A 10000-byte answer logs its masked first 4096 bytes followed by '... (10000 bytes)'.
    if (const size_t length = operation->responseDataLength(); length > kLoggedAnswerBytes)
        logged += "... (" + std::to_string(length) + " bytes)";
    return logged;
}

} // namespace

// HeaderDictionary

void APIHTTPClient::HeaderDictionary::setObject(const std::string& value, const std::string& key) {
    // Linear search under the lock: a matching key keeps its position and only its value changes,
    // so enumeration stays in first-insertion order.
    std::lock_guard lock(m_mutex);
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(key, value);
}

std::optional<std::string> APIHTTPClient::HeaderDictionary::objectForKey(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    for (const auto& entry : m_entries) {
        if (entry.first == key)
            return entry.second;
    }
    return std::nullopt;
}

void APIHTTPClient::HeaderDictionary::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const auto& entry) { return entry.first == key; });
}

void APIHTTPClient::HeaderDictionary::removeAllObjects() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

size_t APIHTTPClient::HeaderDictionary::count() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

platform::HTTPHeaderFields APIHTTPClient::HeaderDictionary::entries() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, so callers iterate without holding the lock.
    return m_entries;
}

// APIHTTPClient

void APIHTTPClient::initialize() {
    // Touching the state creates it; a function-local static is created once, even when threads
    // race.
    state();
}

APIHTTPClient::HeaderDictionary& APIHTTPClient::requestHeaders() {
    return state().headers;
}

void APIHTTPClient::setDefaultTextEncoding(uint64_t) {}

void APIHTTPClient::setCachingPolicy(platform::URLRequestCachePolicy policy) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.settings.cachePolicy = policy;
}

void APIHTTPClient::setTimeoutInSeconds(int32_t seconds) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.settings.timeoutInSeconds = seconds;
}

void APIHTTPClient::setControlsNetworkIndicator(bool on) {
    platform::NetworkActivityIndicatorManager::sharedManager().setEnabled(on);
}

void APIHTTPClient::setRequestContentType(const std::string& contentType) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.settings.contentType = contentType;
}

std::string APIHTTPClient::contentTypeForRequestString(const std::string& text) {
    return contentTypeFor(text, settings().contentType);
}

// Integer text is sent as it stands, while a double's text is percent-encoded like a string.
std::string APIHTTPClient::urlEncode(const ParameterValue& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        return platform::percentEncode(*text);
    if (const auto* integer = std::get_if<int64_t>(&value))
        return platform::numberToText(*integer);
    return platform::percentEncode(platform::numberToText(std::get<double>(value)));
}

void APIHTTPClient::JSONFromURLWithString(const std::string& urlString, const std::string& method,
                                          const std::optional<Parameters>& params,
                                          const std::optional<std::string>& bodyString, bool jsonResponse,
                                          Completion completion) {
    // Forwards with no per-call headers.
    JSONFromURLWithString(urlString, method, params, bodyString, std::nullopt, jsonResponse,
                          std::move(completion));
}

void APIHTTPClient::JSONFromURLWithString(const std::string& urlString, const std::string& method,
                                          const std::optional<Parameters>& params,
                                          const std::optional<std::string>& bodyString,
                                          const std::optional<Headers>& headers, bool jsonResponse,
                                          Completion completion) {
    // A text is its UTF-8 bytes already.
    JSONFromURLWithStringOrBodyData(urlString, method, params, bodyString, headers, jsonResponse,
                                    std::move(completion));
}

void APIHTTPClient::JSONFromURLWithStringOrBodyData(const std::string& urlString, const std::string& method,
                                                    const std::optional<Parameters>& params,
                                                    const std::optional<std::string>& bodyData,
                                                    const std::optional<Headers>& headers, bool jsonResponse,
                                                    Completion completion) {
    initialize();
    // One immutable callable, shared by the success block, the failure block and the catch below,
    // whichever outcome occurs.
    auto shared = std::make_shared<const Completion>(std::move(completion));
    // Everything is captured by value because the caller's references do not outlive this call;
    // the lambda is mutable so that the body can be moved into the build.
    platform::dispatchGlobal([urlString, method, params, bodyData, headers, jsonResponse,
                              completion = std::move(shared)]() mutable {
        try {
            auto operation = buildOperation(urlString, method, params, std::move(bodyData), headers,
                                            jsonResponse, completion);
            // Building happens off the main thread; only the finished operation is handed to the
            // main operation queue.
            platform::OperationQueue::mainQueue().addOperation(operation);
        } catch (...) {
            // The request is abandoned; its caller still hears of it, once.
            if (*completion) {
                // Hops to the main queue because this runs on the background queue. The answer
                // object, the HTTP response and the error are all empty.
                platform::dispatchMain([completion] {
                    (*completion)(platform::ResponseObject(), ResponseKindUnexpected, nullptr, nullptr);
                });
            }
        }
    });
}

void APIHTTPClient::handleError(const platform::ErrorPtr& error,
                                const std::shared_ptr<platform::HTTPRequestOperation>& operation,
                                const Completion& completion) {
    // No operation or no response gives status 0; no error gives code 0.
    const auto response = operation ? operation->response() : nullptr;
    const int64_t status = response ? response->statusCode() : 0;
    const int64_t code = error ? error->code : 0;
    ResponseKind kind;
    // The order decides the kind. Cancellation wins over everything and any HTTP status wins over
    // network errors. Unreachability is checked before a time-out, so a time-out while offline is
    // logged as CONNECTION.
    if (operation && operation->isCancelled()) {
        kind = ResponseKindCancelled;
    } else if (response && status != 0) {
        platform::Log::write(kLogKindHTTP + std::to_string(status));
        kind = ResponseKindHTTP;
    } else if (code == platform::kURLErrorNotConnectedToInternet) {
        platform::Log::write(kLogKindConnection);
        kind = ResponseKindConnection;
    } else if (!platform::NetworkReachabilityManager::sharedManager().isReachable()) {
        platform::Log::write(kLogKindConnection);
        kind = ResponseKindConnection;
    } else if (code == platform::kURLErrorTimedOut) {
        platform::Log::write(kLogKindTimeout);
        kind = ResponseKindConnection;
    } else {
        platform::Log::write(kLogError + describe(error));
        kind = ResponseKindUnexpected;
    }
    // Written for every failure, cancellation included: the masked answer and the status, such as
    // '(null), 0' when there was no answer.
    platform::Log::write(loggedAnswerText(operation) + ", " + std::to_string(status));
    // The completion gets the operation's answer object even on failure, together with the
    // response and the error as given.
    if (completion)
        completion(operation ? operation->responseObject() : platform::ResponseObject(), kind, response,
                   error);
}
