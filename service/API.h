#pragma once

#include "model/APIModel.h"
#include "model/APIResponse.h"
#include "platform/foundation/Error.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ResponseObject.h"
#include "platform/security/KeychainItem.h"
#include "service/APIHTTPClient.h"
#include "service/ResponseKind.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The callback of every request: the envelope (only on success with a model class), the response
// kind, the HTTP status (0 without an answer) and the error; always called on the main queue.
using APICompletion = std::function<void(const std::shared_ptr<APIResponse>& response, ResponseKind kind,
                                         int64_t statusCode, const platform::ErrorPtr& error)>;

// The key of the app group's defaults that holds the vehicle the widget shows; a logout removes it.
inline constexpr const char* kWidgetVehicleKey = "WidgetVehicle";
// The identifier of the keychain item that holds the bearer token.
inline constexpr const char* kTokenKeychainIdentifier = "Velmoro_Keychain";

// The service client's facade. Class operations send every request of the system, map and check
// the answers, show the message of a failure, keep the session (the bearer token in the shared
// keychain item) and end it when the service answers 401 or 403. The one shared instance holds the
// service base URL. loginUserWithToken, logoutUser and displayError differ between the app and the
// widget: each deliverable links its own definitions of them.
class API {
public:
    using Parameters = APIHTTPClient::Parameters;
    // HTTP statuses that a caller handles itself: no message shows for them.
    using ErrorCodes = std::vector<int64_t>;

    // The shared instance, made on first use.
    static API& sharedInstance();

    std::string baseURLString() const;
    void setBaseURLString(std::string baseURLString);

    // Session.
    static void setAPIBaseURLWithString(const std::string& baseURLString);
    // Sets the bearer header from the stored token and starts the network indicator and the
    // reachability monitor.
    static void configureRequest();
    // Sets "Authorization" to "Bearer <token>"; nothing leaves the header as it is.
    static void requestAuthForToken(const std::optional<std::string>& token);
    // A new handle on the token keychain item, readable at any time on this device only.
    static platform::KeychainItem keychain();
    // Stores the token, sends it from now on and (in the app) shows the main screen.
    static void loginUserWithToken(const std::string& token);
    // Ends the session for the app and the widget alike; the bearer header is left as it is.
    static void logoutUser();
    // Whether the keychain item holds a token.
    static bool isLogged();
    // Shows a failure message (a toast in the app; nothing in the widget).
    static void displayError(const std::string& message);

    // Requests. Each joins the base URL and the path; a null model class asks for no envelope.
    static void getWithPath(const std::string& path, ModelClass modelClass, const ErrorCodes& errorCodes,
                            APICompletion completion);
    static void getWithPath(const std::string& path, const Parameters& params, ModelClass modelClass,
                            const ErrorCodes& errorCodes, APICompletion completion);
    static void getWithPathAndResourceId(const std::string& path, int64_t resourceId,
                                         const Parameters& params, ModelClass modelClass,
                                         const ErrorCodes& errorCodes, APICompletion completion);
    static void getWithPathAndResourceString(const std::string& path, const std::string& resourceString,
                                             const Parameters& params, ModelClass modelClass,
                                             const ErrorCodes& errorCodes, APICompletion completion);
    static void postWithPath(const std::string& path, const Parameters& params, ModelClass modelClass,
                             const ErrorCodes& errorCodes, APICompletion completion);
    static void postWithPathAndBody(const std::string& path, const std::shared_ptr<const APIModel>& body,
                                    ModelClass modelClass, const ErrorCodes& errorCodes,
                                    APICompletion completion);
    static void putWithPathAndResourceId(const std::string& path, int64_t resourceId,
                                         const std::shared_ptr<const APIModel>& body, ModelClass modelClass,
                                         const ErrorCodes& errorCodes, APICompletion completion);
    static void putWithPathAndResourceString(const std::string& path, const std::string& resourceString,
                                             const std::shared_ptr<const APIModel>& body,
                                             ModelClass modelClass, const ErrorCodes& errorCodes,
                                             APICompletion completion);
    static void deleteWithPathAndResourceId(const std::string& path, int64_t resourceId,
                                            ModelClass modelClass, const ErrorCodes& errorCodes,
                                            APICompletion completion);
    static void deleteWithPathAndResourceString(const std::string& path, const std::string& resourceString,
                                                ModelClass modelClass, const ErrorCodes& errorCodes,
                                                APICompletion completion);

    // The common entry of every verb: any method text; given both, the body is sent and the
    // parameters are dropped. Returns at once.
    static void restWithPath(const std::string& path, const std::string& method,
                             const std::optional<Parameters>& params,
                             const std::shared_ptr<const APIModel>& body, APICompletion completion,
                             ModelClass modelClass, const ErrorCodes& errorCodes);

    // Every transport outcome: maps and checks the answer off the main thread, then on the main
    // queue shows the outcome's message, ends the session on 401 or 403 while logged in, and calls
    // the completion. Without a completion nothing happens. Callable from any thread.
    static void handleCompletionWithJSON(const platform::ResponseObject& json, ResponseKind responseKind,
                                         const std::shared_ptr<const platform::HTTPURLResponse>& response,
                                         const platform::ErrorPtr& error, APICompletion completion,
                                         ModelClass modelClass, const ErrorCodes& errorCodes);

private:
    API() = default;

    mutable std::mutex m_mutex;
    std::string m_baseURLString;
};
