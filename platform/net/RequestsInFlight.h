#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// The requests that callers of the HTTP client have begun and are not done with, across all
// threads. A caller that builds its request on another thread first, and works on the answer after
// the operation's callback, holds a mark over that whole span, so that the count does not drop to
// zero in between; the operations themselves count apart (HTTPRequestOperation::operationsInFlight).
class RequestsInFlight {
public:
    // Counts one request for as long as it lives (any thread).
    class Mark {
    public:
        Mark();
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
    };

    RequestsInFlight() = delete;

    // A shared mark: copies of a completion that carry it keep the request counted until the
    // last of them is gone.
    static std::shared_ptr<const Mark> mark();
    static size_t count();
};

} // namespace platform
