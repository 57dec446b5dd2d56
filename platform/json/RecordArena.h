#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace platform {

// Storage for the records of one mapped answer. An answer of many small records (a day's track)
// would otherwise cost a heap block for every record; here records and their reference counts are
// placed one after another in a few large blocks. Each record keeps its own count, so records that
// hold each other go as they always did; the blocks go when the last of them has gone. Filled on
// one thread while the answer maps; only the reference count of the arena itself is shared after.
class RecordArena {
public:
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    void* allocate(size_t bytes, size_t alignment);

    // The arena the current thread maps into, or nothing outside a mapping.
    static const std::shared_ptr<RecordArena>* current();

    // Makes records of this thread go into one arena for its lifetime; an inner scope joins the
    // outer one, so one answer is one arena.
    class Scope {
    public:
        Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

    private:
        std::shared_ptr<RecordArena> m_arena;
    };

    RecordArena() = default;
    ~RecordArena();

private:
    static constexpr size_t kFirstBlock = 2u << 10;
    // Below the size the system allocator serves from fresh pages of their own.
    static constexpr size_t kLargestBlock = 32u << 10;

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::vector<size_t> m_blockSizes;
    std::byte* m_next = nullptr;
    size_t m_left = 0;
    size_t m_nextBlockSize = kFirstBlock;
};

// Hands arena memory to std::allocate_shared. Memory is given back with the arena as a whole,
// which the copy of this allocator in each record's reference count keeps alive.
template <class T> struct RecordArenaAllocator {
    using value_type = T;

    std::shared_ptr<RecordArena> arena;

    explicit RecordArenaAllocator(std::shared_ptr<RecordArena> arena) : arena(std::move(arena)) {}
    template <class U> RecordArenaAllocator(const RecordArenaAllocator<U>& other) : arena(other.arena) {}

    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(arena->allocate(count * sizeof(T), alignof(T)));
    }
    void deallocate(T*, size_t) noexcept {}

    template <class U> bool operator==(const RecordArenaAllocator<U>& other) const {
        return arena == other.arena;
    }
};

// A new record: in the current thread's arena while an answer maps, on the heap otherwise.
template <class X> std::shared_ptr<X> makeRecord() {
    if (const auto* arena = RecordArena::current())
        return std::allocate_shared<X>(RecordArenaAllocator<X>(*arena));
    return std::make_shared<X>();
}

} // namespace platform
