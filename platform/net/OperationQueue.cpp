#include "platform/net/OperationQueue.h"

#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NeverDestroyed.h"

#include <algorithm>

namespace platform {

OperationQueue& OperationQueue::mainQueue() {
    // Never destroyed: requests are built and added on background threads, which may still run
    // while the process exits.
    static NeverDestroyed<OperationQueue> queue;
    return queue.get();
}

void OperationQueue::prune() {
    std::erase_if(m_operations, [](const std::weak_ptr<HTTPRequestOperation>& entry) {
        auto operation = entry.lock();
        return !operation || operation->isFinished();
    });
}

void OperationQueue::addOperation(const std::shared_ptr<HTTPRequestOperation>& operation) {
    {
        std::lock_guard lock(m_mutex);
        prune();
        m_operations.push_back(operation);
    }
    // The running transfer keeps the operation alive; the queue only remembers it.
    operation->start();
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<HTTPRequestOperation>> operations;
    {
        std::lock_guard lock(m_mutex);
        prune();
        for (const auto& entry : m_operations) {
            if (auto operation = entry.lock())
                operations.push_back(std::move(operation));
        }
    }
    for (const auto& operation : operations)
        operation->cancel();
}

size_t OperationQueue::operationCount() {
    std::lock_guard lock(m_mutex);
    prune();
    return m_operations.size();
}

} // namespace platform
