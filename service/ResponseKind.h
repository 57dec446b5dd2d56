#pragma once

// The outcome of one request of the service client.
enum ResponseKind : int {
    // Success.
    ResponseKindOK = 0,
    // The answer does not map onto the expected envelope, or the envelope is not valid.
    ResponseKindInvalidData = 1,
    // The transfer failed with an HTTP answer (any status, also a success status whose body was
    // refused).
    ResponseKindHTTP = 2,
    // No connection, host unreachable or time-out.
    ResponseKindConnection = 3,
    // The request was cancelled.
    ResponseKindCancelled = 5,
    // Any other failure.
    ResponseKindUnexpected = 6,
};
