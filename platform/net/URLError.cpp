/*
 * Turns a URL-domain error code into a shared Error that carries a fixed description; codes
 * outside the switch, kURLErrorUnknown included, read "unknown error".
 */
#include "platform/net/URLError.h"

#include <memory>

namespace platform {

namespace {

// Each case returns a string literal, so the returned pointer stays valid for the program's life.
const char* descriptionOf(int64_t code) {
    switch (code) {
    case kURLErrorCancelled:
        return "cancelled";
    case kURLErrorBadURL:
        return "bad URL";
    case kURLErrorTimedOut:
        return "The request timed out.";
    case kURLErrorUnsupportedURL:
        return "unsupported URL";
    case kURLErrorCannotFindHost:
        return "A server with the specified hostname could not be found.";
    case kURLErrorCannotConnectToHost:
        return "Could not connect to the server.";
    case kURLErrorNetworkConnectionLost:
        return "The network connection was lost.";
    case kURLErrorHTTPTooManyRedirects:
        return "too many HTTP redirects";
    case kURLErrorNotConnectedToInternet:
        return "The Internet connection appears to be offline.";
    case kURLErrorBadServerResponse:
        return "The server returned a bad response.";
    case kURLErrorCannotDecodeRawData:
        return "cannot decode raw data";
    case kURLErrorCannotDecodeContentData:
        return "cannot decode content data";
    case kURLErrorCannotParseResponse:
        return "cannot parse response";
    case kURLErrorDataLengthExceedsMaximum:
        return "resource exceeds maximum size";
    case kURLErrorSecureConnectionFailed:
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case kURLErrorServerCertificateUntrusted:
        return "The certificate for this server is invalid.";
    default:
        return "unknown error";
    }
}

} // namespace

ErrorPtr makeURLError(int64_t code) {
    // A new Error is allocated on every call; makeURLError(-1001) gives domain kURLErrorDomain,
    // code -1001 and "The request timed out.".
    return std::make_shared<const Error>(Error::kURLErrorDomain, code, descriptionOf(code));
}

} // namespace platform
