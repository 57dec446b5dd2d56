#pragma once

#include <new>
#include <utility>

namespace platform {

// Holds an object for the whole process and never destroys it. For the HTTP client's shared
// objects, which background threads may still reach while the process exits: an object that is
// never destroyed cannot be used after its end, whatever order the exit runs in.
template <class T> class NeverDestroyed {
public:
    template <class... Args> explicit NeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

} // namespace platform
