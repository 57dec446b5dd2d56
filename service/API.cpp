/*
 * Sends the app's REST requests to the configured service and turns each answer into a typed
 * envelope for the caller. Every verb helper builds a path and forwards to restWithPath, which
 * prefixes the shared base URL, serialises an optional model body, marks the request as in flight
 * and hands it to the HTTP client. The client's answer reaches handleCompletionWithJSON, which
 * maps it onto the model class on a background queue. Then, on the main queue, it shows any
 * message for the user, ending the session on a rejected token, and calls the caller's completion.
 * The base URL is shared state guarded by a mutex, and configureRequest reads it, so the URL must
 * be set first for reachability to watch the service's host.
 */
#include "service/API.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/json/JSONDocument.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/RequestsInFlight.h"
#include "platform/net/URL.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <utility>

namespace {

// Together with kBearerFormat this yields a header "Authorization: Bearer <token>".
constexpr const char* kAuthorizationHeader = "Authorization";
constexpr const char* kBearerFormat = "Bearer";

// These English texts are the keys looked up in the main bundle's localisations by showMessage.
constexpr const char* kMessageInvalidData = "The data returned by the server is incorrect, please try again";
constexpr const char* kMessageSessionExpired = "Your session has expired, you will be logged out";
constexpr const char* kMessageUnexpected = "An unexpected error occurred, please try again";
constexpr const char* kMessageConnection =
    "The call ended with an error, please check the status of your Internet connection";

// Either status ends a logged-in session in reportOutcome; other HTTP failures are silent only if
// the caller listed them.
constexpr int64_t kStatusUnauthorized = 401;
constexpr int64_t kStatusForbidden = 403;

constexpr const char* kGet = "GET";
constexpr const char* kPost = "POST";
constexpr const char* kPut = "PUT";
constexpr const char* kDelete = "DELETE";

// Joins with one slash, e.g. path "/users" and resource "42" give "/users/42"; the path should not
// already end in a slash.
std::string resourcePath(const std::string& path, const std::string& resourceString) {
    return path + "/" + resourceString;
}

void showMessage(const char* key) {
    API::displayError(platform::Bundle::mainBundle().localizedString(key));
}

// What the background mapping made of one answer.
struct MappedOutcome {
    // Null unless the kind is OK and a model class mapped a valid record.
    std::shared_ptr<APIResponse> envelope;
    ResponseKind kind;
    platform::ErrorPtr error;
};

// Pure function, so it can run off the main queue. Non-OK kinds pass through untouched with their
// error; with no model class an OK answer yields OK and no envelope.
MappedOutcome mapAnswer(const platform::ResponseObject& json, ResponseKind kind,
                        const platform::ErrorPtr& error, ModelClass modelClass) {
    if (kind != ResponseKindOK)
        return {nullptr, kind, error};
    if (!modelClass)
        return {nullptr, ResponseKindOK, nullptr};
    // An empty or non-JSON answer offers no object to map onto the envelope.
    auto mapping = json.isJSON() ? modelClass(json.jsonDocument().root()) : modelClass(nlohmann::json());
    // The model class could not build a record at all; its own error is forwarded.
    if (!mapping.record)
        return {nullptr, ResponseKindInvalidData, mapping.error};
    // A record that parsed but reports a failure is turned into an Error carrying its code and
    // message, e.g. error {code 12, message "x"} gives Error("", 12, "x"); with no error object
    // the code is 0 and the message empty.
    if (!mapping.record->isValidResponse()) {
        const auto& status = mapping.record->error;
        auto invalid = std::make_shared<platform::Error>("", status ? status->code : 0,
                                                         status ? status->message : std::string());
        return {nullptr, ResponseKindInvalidData, std::move(invalid)};
    }
    return {std::move(mapping.record), ResponseKindOK, nullptr};
}

// The message of an outcome, and the end of the session on 401 or 403 while logged in.
void reportOutcome(ResponseKind kind, int64_t statusCode, const API::ErrorCodes& errorCodes) {
    switch (kind) {
    case ResponseKindInvalidData:
        showMessage(kMessageInvalidData);
        break;
    case ResponseKindHTTP:
        // A 401 or 403 while logged out shows nothing; while logged in the token is dropped before
        // the message appears.
        if (statusCode == kStatusUnauthorized || statusCode == kStatusForbidden) {
            if (API::isLogged()) {
                API::logoutUser();
                showMessage(kMessageSessionExpired);
            }
        } else if (std::find(errorCodes.begin(), errorCodes.end(), statusCode) == errorCodes.end()) {
            showMessage(kMessageUnexpected);
        }
        break;
    case ResponseKindConnection:
        showMessage(kMessageConnection);
        break;
    case ResponseKindUnexpected:
        showMessage(kMessageUnexpected);
        break;
    case ResponseKindOK:
    // Cancellation is the caller's own doing, so the user is not told.
    case ResponseKindCancelled:
        break;
    }
}

} // namespace

API& API::sharedInstance() {
    // A function-local static, created once on first call even if several threads get there
    // together.
    static API instance;
    return instance;
}

std::string API::baseURLString() const {
    // The base URL is read from background work and may be set from elsewhere, hence the lock on
    // both sides.
    std::lock_guard lock(m_mutex);
    return m_baseURLString;
}

void API::setBaseURLString(std::string baseURLString) {
    std::lock_guard lock(m_mutex);
    m_baseURLString = std::move(baseURLString);
}

void API::setAPIBaseURLWithString(const std::string& baseURLString) {
    sharedInstance().setBaseURLString(baseURLString);
}

void API::configureRequest() {
    // Installs the stored token, if any, as the bearer header so later requests are authenticated.
    requestAuthForToken(keychain().objectForKey(platform::KeychainAttribute::ValueData).value_or(""));
    APIHTTPClient::setControlsNetworkIndicator(true);
    // Reachability is that of the service's host.
    auto& reachability = platform::NetworkReachabilityManager::sharedManager();
    // Only a base URL that parses gives reachability a host; monitoring starts either way.
    if (const auto url = platform::URL::URLWithString(sharedInstance().baseURLString()))
        reachability.setHost(url->host());
    reachability.startMonitoring();
}

void API::requestAuthForToken(const std::optional<std::string>& token) {
    // No token leaves any existing Authorization header as it was.
    if (!token)
        return;
    APIHTTPClient::requestHeaders().setObject(std::string(kBearerFormat) + " " + *token,
                                              kAuthorizationHeader);
}

platform::KeychainItem API::keychain() {
    // A fresh item each call, always for the same identifier and access group, with the
    // accessibility attribute set again so reads and writes agree.
    platform::KeychainItem item(kTokenKeychainIdentifier, VELMORO_KEYCHAIN_ACCESS_GROUP);
    item.setObject(platform::kKeychainAccessibleAlwaysThisDeviceOnly,
                   platform::KeychainAttribute::Accessible);
    return item;
}

bool API::isLogged() {
    const auto token = keychain().objectForKey(platform::KeychainAttribute::ValueData);
    // A stored but empty token counts as logged out.
    return token && !token->empty();
}

void API::getWithPath(const std::string& path, ModelClass modelClass, const ErrorCodes& errorCodes,
                      APICompletion completion) {
    restWithPath(path, kGet, std::nullopt, nullptr, std::move(completion), modelClass, errorCodes);
}

void API::getWithPath(const std::string& path, const Parameters& params, ModelClass modelClass,
                      const ErrorCodes& errorCodes, APICompletion completion) {
    restWithPath(path, kGet, params, nullptr, std::move(completion), modelClass, errorCodes);
}

void API::getWithPathAndResourceId(const std::string& path, int64_t resourceId, const Parameters& params,
                                   ModelClass modelClass, const ErrorCodes& errorCodes,
                                   APICompletion completion) {
    getWithPathAndResourceString(path, std::to_string(resourceId), params, modelClass, errorCodes,
                                 std::move(completion));
}

void API::getWithPathAndResourceString(const std::string& path, const std::string& resourceString,
                                       const Parameters& params, ModelClass modelClass,
                                       const ErrorCodes& errorCodes, APICompletion completion) {
    restWithPath(resourcePath(path, resourceString), kGet, params, nullptr, std::move(completion), modelClass,
                 errorCodes);
}

void API::postWithPath(const std::string& path, const Parameters& params, ModelClass modelClass,
                       const ErrorCodes& errorCodes, APICompletion completion) {
    restWithPath(path, kPost, params, nullptr, std::move(completion), modelClass, errorCodes);
}

void API::postWithPathAndBody(const std::string& path, const std::shared_ptr<const APIModel>& body,
                              ModelClass modelClass, const ErrorCodes& errorCodes, APICompletion completion) {
    restWithPath(path, kPost, std::nullopt, body, std::move(completion), modelClass, errorCodes);
}

void API::putWithPathAndResourceId(const std::string& path, int64_t resourceId,
                                   const std::shared_ptr<const APIModel>& body, ModelClass modelClass,
                                   const ErrorCodes& errorCodes, APICompletion completion) {
    putWithPathAndResourceString(path, std::to_string(resourceId), body, modelClass, errorCodes,
                                 std::move(completion));
}

void API::putWithPathAndResourceString(const std::string& path, const std::string& resourceString,
                                       const std::shared_ptr<const APIModel>& body, ModelClass modelClass,
                                       const ErrorCodes& errorCodes, APICompletion completion) {
    restWithPath(resourcePath(path, resourceString), kPut, std::nullopt, body, std::move(completion),
                 modelClass, errorCodes);
}

void API::deleteWithPathAndResourceId(const std::string& path, int64_t resourceId, ModelClass modelClass,
                                      const ErrorCodes& errorCodes, APICompletion completion) {
    deleteWithPathAndResourceString(path, std::to_string(resourceId), modelClass, errorCodes,
                                    std::move(completion));
}

void API::deleteWithPathAndResourceString(const std::string& path, const std::string& resourceString,
                                          ModelClass modelClass, const ErrorCodes& errorCodes,
                                          APICompletion completion) {
    restWithPath(resourcePath(path, resourceString), kDelete, std::nullopt, nullptr, std::move(completion),
                 modelClass, errorCodes);
}

void API::restWithPath(const std::string& path, const std::string& method,
                       const std::optional<Parameters>& params, const std::shared_ptr<const APIModel>& body,
                       APICompletion completion, ModelClass modelClass, const ErrorCodes& errorCodes) {
    // Plain concatenation, so the separator between base URL and path must come from one of them.
    const std::string urlString = sharedInstance().baseURLString() + path;
    std::optional<std::string> bodyString;
    if (body)
        bodyString = body->toJSONString();
    // Only the URL is logged: parameters and bodies may hold passwords.
    platform::Log::write("REQUEST: " + urlString);
    // The request counts from here, before it is built on a background queue, until the caller's
    // completion has run on the main queue after the answer was mapped on another.
    auto inFlight = platform::RequestsInFlight::mark();
    // Wrapping the completion makes it carry the in-flight mark through every queue hop, so the
    // count ends only once the wrapped completion is destroyed after it has run on the main queue.
    if (completion)
        completion = [inner = std::move(completion), inFlight](
                         const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t statusCode,
                         const platform::ErrorPtr& error) { inner(response, kind, statusCode, error); };
    // The flag tells the client whether a model class was supplied.
    APIHTTPClient::JSONFromURLWithString(
        urlString, method, params, bodyString, modelClass != nullptr,
        [completion = std::move(completion), modelClass, errorCodes,
         inFlight](const platform::ResponseObject& json, ResponseKind kind,
                   const std::shared_ptr<const platform::HTTPURLResponse>& response,
                   const platform::ErrorPtr& error) {
            // Held for a request without a completion, which ends here.
            (void)inFlight;
            handleCompletionWithJSON(json, kind, response, error, completion, modelClass, errorCodes);
        });
}

void API::handleCompletionWithJSON(const platform::ResponseObject& json, ResponseKind responseKind,
                                   const std::shared_ptr<const platform::HTTPURLResponse>& response,
                                   const platform::ErrorPtr& error, APICompletion completion,
                                   ModelClass modelClass, const ErrorCodes& errorCodes) {
    // Without a completion nothing is mapped and no message or logout happens, even on a 401.
    if (!completion)
        return;
    // A request that got no HTTP response, such as a connection failure, reports status 0.
    const int64_t statusCode = response ? response->statusCode() : 0;
    platform::dispatchGlobal([json, responseKind, statusCode, error, completion = std::move(completion),
                              modelClass, errorCodes]() mutable {
        // Mapping may parse a large JSON tree, so it runs on a global queue rather than the main
        // one.
        auto outcome = mapAnswer(json, responseKind, error, modelClass);
        platform::dispatchMain([outcome = std::move(outcome), statusCode, completion = std::move(completion),
                                errorCodes = std::move(errorCodes)] {
            // The message and any logout come before the completion, so the caller already sees
            // the logged-out state when it runs.
            reportOutcome(outcome.kind, statusCode, errorCodes);
            completion(outcome.envelope, outcome.kind, statusCode, outcome.error);
        });
    });
}
