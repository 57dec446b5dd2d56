#pragma once

#include <cstddef>
#include <memory>

namespace platform {

// The requests begun and not done with yet, across all threads. An HTTP request operation counts
// from its start until its callback has run on the main queue, a cancelled one included. A caller
// that builds its request on another thread first, or works on the answer after the callback,
// holds a mark of its own over that span, so that the count never drops to zero in between.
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
