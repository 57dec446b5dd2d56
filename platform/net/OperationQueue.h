#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class HTTPRequestOperation;
template <class T> class NeverDestroyed;

// The main operation queue: adding a request operation starts it; the queue can cancel all that
// it holds and have not ended. Their callbacks come on the main queue.
class OperationQueue {
public:
    static OperationQueue& mainQueue();

    void addOperation(const std::shared_ptr<HTTPRequestOperation>& operation);
    void cancelAllOperations();
    // Operations added that have not ended yet.
    size_t operationCount();

private:
    friend class NeverDestroyed<OperationQueue>;
    OperationQueue() = default;
    void prune();

    std::mutex m_mutex;
    std::vector<std::weak_ptr<HTTPRequestOperation>> m_operations;
};

} // namespace platform
