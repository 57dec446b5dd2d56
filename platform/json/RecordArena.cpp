#include "platform/json/RecordArena.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

thread_local const std::shared_ptr<RecordArena>* t_current = nullptr;

// Largest blocks that went with their arenas, kept for the next answer up to a bound: a day's
// track takes a hundred of them, and the allocator would hand their pages back to the system and
// take them again for every answer.
class SpareBlocks {
public:
    static constexpr size_t kKept = 128; // 4 MiB

    static SpareBlocks& shared() {
        // Never destroyed: arenas may go on any thread until the process ends.
        static auto* spare = new SpareBlocks;
        return *spare;
    }
    std::unique_ptr<std::byte[]> take() {
        std::lock_guard lock(m_mutex);
        if (m_blocks.empty())
            return nullptr;
        auto block = std::move(m_blocks.back());
        m_blocks.pop_back();
        return block;
    }
    void give(std::unique_ptr<std::byte[]> block) {
        std::lock_guard lock(m_mutex);
        if (m_blocks.size() < kKept)
            m_blocks.push_back(std::move(block));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
};

} // namespace

RecordArena::~RecordArena() {
    for (size_t i = 0; i < m_blocks.size(); ++i) {
        if (m_blockSizes[i] == kLargestBlock)
            SpareBlocks::shared().give(std::move(m_blocks[i]));
    }
}

void* RecordArena::allocate(size_t bytes, size_t alignment) {
    const auto padding = [&] {
        const auto address = reinterpret_cast<uintptr_t>(m_next);
        return (alignment - address % alignment) % alignment;
    };
    if (!m_next || m_left < bytes + padding()) {
        const size_t size = std::max(m_nextBlockSize, bytes + alignment);
        auto block = size == kLargestBlock ? SpareBlocks::shared().take() : nullptr;
        if (!block)
            block = std::make_unique_for_overwrite<std::byte[]>(size);
        m_blocks.push_back(std::move(block));
        m_blockSizes.push_back(size);
        m_next = m_blocks.back().get();
        m_left = size;
        m_nextBlockSize = std::min(m_nextBlockSize * 2, kLargestBlock);
    }
    const size_t skip = padding();
    void* result = m_next + skip;
    m_next += skip + bytes;
    m_left -= skip + bytes;
    return result;
}

const std::shared_ptr<RecordArena>* RecordArena::current() {
    return t_current;
}

RecordArena::Scope::Scope() {
    if (!t_current) {
        m_arena = std::make_shared<RecordArena>();
        t_current = &m_arena;
    }
}

RecordArena::Scope::~Scope() {
    if (m_arena)
        t_current = nullptr;
}

} // namespace platform
