/*
 * Runs the client side of one HTTP request. start hands the operation to the network thread, which
 * later calls finish with a Result, and finish queues one main-queue closure that runs at most one
 * user callback. A mutex guards the Result and the in-flight mark, while atomic flags let any
 * thread read whether the operation started, finished or was cancelled. A global counter, kept by
 * a shared pointer's deleter, counts operations from start until their closure is released. The
 * accessors copy out of the Result under the lock, and responseStringPrefix turns the body into
 * UTF-8 text, with a Latin-1 fallback.
 */
#include "platform/net/HTTPRequestOperation.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkActivityIndicatorManager.h"
#include "platform/net/NetworkThread.h"

namespace platform {

namespace {

// A constant-initialized atomic: nothing to construct or destroy around the threads that read it.
std::atomic<double> resourceTimeout{HTTPRequestOperation::kDefaultResourceTimeoutInterval};
std::atomic<size_t> inFlight{0};

// Counts one operation for as long as the pointer, or a copy of it, lives.
std::shared_ptr<const void> inFlightMark() {
    inFlight.fetch_add(1, std::memory_order_acq_rel);
    // A null pointer with a deleter: the deleter still runs when the last copy is destroyed, so
    // the count drops once per mark.
    return std::shared_ptr<const void>(nullptr,
                                       [](const void*) { inFlight.fetch_sub(1, std::memory_order_acq_rel); });
}

bool isValidUTF8(std::string_view text) {
    // The smallest code point for each number of continuation bytes; anything below it is an
    // overlong form. For example, C0 80 decodes to 0 and is refused.
    static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t codePoint = 0;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // Needs extra bytes after this one: a three-byte lead with only two bytes left gives 2 <=
        // 2 and fails.
        if (text.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Also refuses values past 0x10FFFF and the surrogate range; for example, ED A0 80 decodes
        // to 0xD800.
        if (codePoint < kSmallest[extra] || codePoint > 0x10FFFF ||
            (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// At most the first `length` bytes, without the start of a character that they would cut.
std::string_view utf8Prefix(std::string_view bytes, size_t length) {
    bytes = bytes.substr(0, length);
    // A character is at most four bytes: look back that far for the first byte of the last one.
    for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        const size_t needed = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
        if (needed > back)
            bytes.remove_suffix(back);
        break;
    }
    return bytes;
}

std::string latin1ToUTF8(std::string_view bytes) {
    std::string text;
    // Each byte becomes at most two; for example, 0xE9 becomes C3 A9.
    text.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

} // namespace

HTTPRequestOperation::HTTPRequestOperation(URLRequest request)
    : m_request(std::move(request)), m_serializer(HTTPResponseSerializer::serializer()) {}

void HTTPRequestOperation::setResourceTimeoutInterval(double seconds) {
    // Zero, negative values and NaN all fail the test and restore the default.
    resourceTimeout = seconds > 0 ? seconds : kDefaultResourceTimeoutInterval;
}

double HTTPRequestOperation::resourceTimeoutInterval() {
    return resourceTimeout;
}

size_t HTTPRequestOperation::operationsInFlight() {
    return inFlight.load(std::memory_order_acquire);
}

void HTTPRequestOperation::setResponseSerializer(std::shared_ptr<const HTTPResponseSerializer> serializer) {
    m_serializer = serializer ? std::move(serializer) : HTTPResponseSerializer::serializer();
}

void HTTPRequestOperation::setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure) {
    m_success = std::move(success);
    m_failure = std::move(failure);
}

void HTTPRequestOperation::start() {
    // Only the first caller gets past the exchange, so the transfer is handed over once.
    if (m_started.exchange(true))
        return;
    {
        std::lock_guard lock(m_mutex);
        // Taken under the lock because finish takes the mark on the network thread.
        m_inFlight = inFlightMark();
    }
    NetworkActivityIndicatorManager::sharedManager().incrementActivityCount();
    NetworkThread::shared().startTransfer(shared_from_this());
}

void HTTPRequestOperation::cancel() {
    if (m_finished || m_cancelRequested.exchange(true))
        return;
    // Before start only the flag is set, which NetworkThread reads through cancelRequested.
    if (m_started)
        NetworkThread::shared().cancelTransfer(shared_from_this());
}

void HTTPRequestOperation::finish(Result result) {
    const bool failed = result.error != nullptr;
    // The mark leaves the operation under the lock and travels in the main-queue closure below.
    std::shared_ptr<const void> mark;
    {
        std::lock_guard lock(m_mutex);
        m_result = std::move(result);
        m_cancelled = m_result.cancelled;
        mark = std::move(m_inFlight);
    }
    // Set after the result is stored, so a reader that sees finished also finds the result.
    m_finished = true;
    NetworkActivityIndicatorManager::sharedManager().decrementActivityCount();
    // The mark goes with the callback: the request stops counting once the callback has run (or
    // once the main queue drops it).
    dispatchMain([self = shared_from_this(), failed, mark = std::move(mark)] {
        // Taken out first, so what the callbacks hold is released once they have run.
        auto success = std::move(self->m_success);
        auto failure = std::move(self->m_failure);
        // A moved-from std::function is in an unspecified state, so both are cleared explicitly.
        self->m_success = nullptr;
        self->m_failure = nullptr;
        if (failed) {
            if (failure)
                failure(self, self->error());
        } else if (success) {
            success(self, self->responseObject());
        }
    });
}

std::shared_ptr<const HTTPURLResponse> HTTPRequestOperation::response() const {
    std::lock_guard lock(m_mutex);
    return m_result.response;
}

std::optional<std::string> HTTPRequestOperation::responseData() const {
    std::lock_guard lock(m_mutex);
    if (!m_result.data)
        return std::nullopt;
    return *m_result.data;
}

size_t HTTPRequestOperation::responseDataLength() const {
    std::lock_guard lock(m_mutex);
    return m_result.data ? m_result.data->size() : 0;
}

std::optional<std::string> HTTPRequestOperation::responseString() const {
    return responseStringPrefix(std::string::npos);
}

std::optional<std::string> HTTPRequestOperation::responseStringPrefix(size_t maximumBytes) const {
    // Copies the shared pointers under the lock and works on the bytes outside it.
    std::shared_ptr<const std::string> data;
    std::shared_ptr<const HTTPURLResponse> response;
    {
        std::lock_guard lock(m_mutex);
        data = m_result.data;
        response = m_result.response;
    }
    if (!data || !response)
        return std::nullopt;
    std::string_view bytes(*data);
    // npos, passed by responseString, never triggers the cut.
    if (bytes.size() > maximumBytes)
        bytes = utf8Prefix(bytes, maximumBytes);
    if (isValidUTF8(bytes))
        return std::string(bytes);
    const auto charset = response->textEncodingName();
    // Compared in lower case, as textEncodingName returns it.
    if (charset && (*charset == "iso-8859-1" || *charset == "latin1" || *charset == "iso_8859-1")) {
        // The Latin-1 path cuts by raw bytes, since each byte is a whole character there.
        bytes = std::string_view(*data).substr(0, maximumBytes);
        return latin1ToUTF8(bytes);
    }
    return std::nullopt;
}

ResponseObject HTTPRequestOperation::responseObject() const {
    std::lock_guard lock(m_mutex);
    return m_result.responseObject;
}

ErrorPtr HTTPRequestOperation::error() const {
    std::lock_guard lock(m_mutex);
    return m_result.error;
}

} // namespace platform
