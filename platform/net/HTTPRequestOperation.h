#pragma once

#include "platform/foundation/Error.h"
#include "platform/net/HTTPResponseSerializer.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/ResponseObject.h"
#include "platform/net/URLRequest.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class NetworkThread;

// One HTTP request and its answer. Started (by adding it to the main operation queue, or by
// start) it runs on the HTTP client's network thread; when it ends, exactly one of its two
// callbacks runs on the main queue, and what it received stays readable on it.
class HTTPRequestOperation : public std::enable_shared_from_this<HTTPRequestOperation> {
public:
    using SuccessBlock = std::function<void(const std::shared_ptr<HTTPRequestOperation>& operation,
                                            const ResponseObject& responseObject)>;
    using FailureBlock =
        std::function<void(const std::shared_ptr<HTTPRequestOperation>& operation, const ErrorPtr& error)>;

    // The longest a whole exchange may take, however steadily bytes arrive: a request still
    // running then fails with kURLErrorTimedOut. Generous, so that no honest slow answer meets it;
    // the request's own time-out stays the limit for a silence.
    static constexpr double kDefaultResourceTimeoutInterval = 300.0;

    explicit HTTPRequestOperation(URLRequest request);

    // A setting of the HTTP client, for operations that start afterwards (any thread); a value
    // that is not positive restores the default.
    static void setResourceTimeoutInterval(double seconds);
    static double resourceTimeoutInterval();

    const URLRequest& request() const { return m_request; }

    // Operations started whose callback has not yet run on the main queue, cancelled ones
    // included (any thread).
    static size_t operationsInFlight();

    // The default serializer takes the raw body; set before the operation starts.
    void setResponseSerializer(std::shared_ptr<const HTTPResponseSerializer> serializer);
    const std::shared_ptr<const HTTPResponseSerializer>& responseSerializer() const { return m_serializer; }

    // The largest body this request takes (bytes), below the client's own limit; a larger answer
    // fails with kURLErrorDataLengthExceedsMaximum as soon as it is known to be larger. Set before
    // the operation starts; 0 leaves the client's limit.
    void setMaximumResponseLength(size_t bytes) { m_maximumResponseLength = bytes; }
    size_t maximumResponseLength() const { return m_maximumResponseLength; }

    // Set before the operation starts; the callbacks are released once one of them has run.
    void setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure);

    // Hands the request to the network thread (any thread); later calls do nothing.
    void start();
    // Ends the operation as cancelled unless it has ended already (any thread). Its failure
    // callback then gets an error with code kURLErrorCancelled.
    void cancel();

    bool isExecuting() const { return m_started && !m_finished; }
    bool isFinished() const { return m_finished; }
    // Whether the operation ended because it was cancelled.
    bool isCancelled() const { return m_cancelled; }

    // What the operation received; readable once it has finished (in its callbacks).
    std::shared_ptr<const HTTPURLResponse> response() const;
    // The body bytes, or nothing when no HTTP answer arrived.
    std::optional<std::string> responseData() const;
    // The number of body bytes received (0 when no HTTP answer arrived).
    size_t responseDataLength() const;
    // The body as text (UTF-8, or Latin-1 when the answer names that charset), or nothing when
    // no HTTP answer arrived or the body is no such text.
    std::optional<std::string> responseString() const;
    // The same of at most the body's first maximumBytes bytes, cut where a character ends; only
    // those bytes are read.
    std::optional<std::string> responseStringPrefix(size_t maximumBytes) const;
    // The answer object of the serializer; nothing after a transfer failure.
    ResponseObject responseObject() const;
    ErrorPtr error() const;

private:
    friend class NetworkThread;

    struct Result {
        std::shared_ptr<const HTTPURLResponse> response;
        // The body, shared with a raw answer object; null when no HTTP answer arrived.
        std::shared_ptr<const std::string> data;
        ResponseObject responseObject;
        ErrorPtr error;
        bool cancelled = false;
    };

    // Network thread only: stores the result, then queues the callback on the main queue.
    void finish(Result result);
    bool cancelRequested() const { return m_cancelRequested; }

    const URLRequest m_request;
    std::shared_ptr<const HTTPResponseSerializer> m_serializer;
    size_t m_maximumResponseLength = 0;
    SuccessBlock m_success;
    FailureBlock m_failure;

    std::atomic<bool> m_started{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_cancelRequested{false};

    mutable std::mutex m_mutex;
    Result m_result;
    // Counts the operation from its start until its callback has run on the main queue.
    std::shared_ptr<const void> m_inFlight;
};

} // namespace platform
