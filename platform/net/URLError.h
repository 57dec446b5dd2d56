#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>

namespace platform {

// Codes of failed transfers in the platform's URL error domain (Error::kURLErrorDomain).
//
// How the HTTP client reports what went wrong:
//   the operation was cancelled                              kURLErrorCancelled              -999
//   the URL was rejected by the transfer library             kURLErrorBadURL                 -1000
//   no byte moved for the request's time-out (also while
//   connecting), or the whole exchange outlasted the
//   client's resource time-out                               kURLErrorTimedOut               -1001
//   a scheme other than http or https                        kURLErrorUnsupportedURL         -1002
//   the host name could not be resolved                      kURLErrorCannotFindHost         -1003
//   the connection was refused or could not be made          kURLErrorCannotConnectToHost    -1004
//   the connection broke during the exchange, or the server
//   closed it without an answer                              kURLErrorNetworkConnectionLost  -1005
//   too many redirects                                       kURLErrorHTTPTooManyRedirects   -1007
//   no network: the network or host is unreachable from
//   this machine (connect fails with ENETUNREACH/ENETDOWN)   kURLErrorNotConnectedToInternet -1009
//   a status outside 200-299 (set by the serializer)         kURLErrorBadServerResponse      -1011
//   a content encoding that could not be decoded             kURLErrorCannotDecodeRawData    -1015
//   a content type the serializer does not accept            kURLErrorCannotDecodeContentData -1016
//   an answer that is no HTTP                                kURLErrorCannotParseResponse    -1017
//   an answer larger than the client accepts                 kURLErrorDataLengthExceedsMaximum -1103
//   the TLS handshake failed                                 kURLErrorSecureConnectionFailed -1200
//   the server's certificate could not be verified           kURLErrorServerCertificateUntrusted -1202
//   anything else                                            kURLErrorUnknown                -1
inline constexpr int64_t kURLErrorUnknown = -1;
inline constexpr int64_t kURLErrorCancelled = -999;
inline constexpr int64_t kURLErrorBadURL = -1000;
inline constexpr int64_t kURLErrorTimedOut = -1001;
inline constexpr int64_t kURLErrorUnsupportedURL = -1002;
inline constexpr int64_t kURLErrorCannotFindHost = -1003;
inline constexpr int64_t kURLErrorCannotConnectToHost = -1004;
inline constexpr int64_t kURLErrorNetworkConnectionLost = -1005;
inline constexpr int64_t kURLErrorHTTPTooManyRedirects = -1007;
inline constexpr int64_t kURLErrorNotConnectedToInternet = -1009;
inline constexpr int64_t kURLErrorBadServerResponse = -1011;
inline constexpr int64_t kURLErrorCannotDecodeRawData = -1015;
inline constexpr int64_t kURLErrorCannotDecodeContentData = -1016;
inline constexpr int64_t kURLErrorCannotParseResponse = -1017;
inline constexpr int64_t kURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr int64_t kURLErrorSecureConnectionFailed = -1200;
inline constexpr int64_t kURLErrorServerCertificateUntrusted = -1202;

// An error of the URL domain with the platform's description of the code.
ErrorPtr makeURLError(int64_t code);

} // namespace platform
