#include "platform/net/RequestsInFlight.h"

#include <atomic>

namespace platform {

namespace {

// Constant-initialized: nothing to construct or destroy around the threads that use it.
std::atomic<size_t> inFlight{0};

} // namespace

RequestsInFlight::Mark::Mark() {
    inFlight.fetch_add(1, std::memory_order_acq_rel);
}

RequestsInFlight::Mark::~Mark() {
    inFlight.fetch_sub(1, std::memory_order_acq_rel);
}

std::shared_ptr<const RequestsInFlight::Mark> RequestsInFlight::mark() {
    return std::make_shared<const Mark>();
}

size_t RequestsInFlight::count() {
    return inFlight.load(std::memory_order_acquire);
}

} // namespace platform
