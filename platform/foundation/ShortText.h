#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

// A text that keeps up to kInline bytes inside itself and only a longer one on the heap. For the
// fields of records that come by the ten thousand (a day's track), whose times and street names
// are a little too long for std::string's own room.
class ShortText {
public:
    static constexpr size_t kInline = 39;

    ShortText() = default;
    ShortText(std::string_view text) { assign(text); }
    ShortText(const char* text) { assign(text); }
    ShortText(const std::string& text) { assign(text); }
    ShortText(const ShortText& other) { assign(other.view()); }
    ShortText(ShortText&& other) noexcept { take(other); }
    ShortText& operator=(const ShortText& other) {
        if (this != &other)
            assign(other.view());
        return *this;
    }
    ShortText& operator=(ShortText&& other) noexcept {
        if (this != &other)
            take(other);
        return *this;
    }
    ShortText& operator=(std::string_view text) {
        assign(text);
        return *this;
    }
    ShortText& operator=(const char* text) { return *this = std::string_view(text); }
    ShortText& operator=(const std::string& text) { return *this = std::string_view(text); }

    std::string_view view() const { return {data(), m_size}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const { return view(); }
    operator std::string() const { return str(); }

    const char* data() const { return m_heap ? m_heap.get() : m_inline; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
    friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const ShortText& a, const char* b) { return a.view() == b; }
    friend bool operator==(const ShortText& a, const std::string& b) { return a.view() == b; }
    friend std::string operator+(const ShortText& a, std::string_view b) {
        std::string joined(a.view());
        return joined.append(b);
    }
    friend std::string operator+(std::string a, const ShortText& b) { return a.append(b.view()); }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& text) { return out << text.view(); }

private:
    void assign(std::string_view text) {
        if (text.size() <= kInline) {
            // The text may lie in our own heap copy: copy it before that goes.
            std::memmove(m_inline, text.data(), text.size());
            m_heap.reset();
        } else {
            auto heap = std::make_unique_for_overwrite<char[]>(text.size());
            std::memcpy(heap.get(), text.data(), text.size());
            m_heap = std::move(heap);
        }
        m_size = text.size();
    }
    void take(ShortText& other) {
        m_heap = std::move(other.m_heap);
        if (!m_heap)
            std::memcpy(m_inline, other.m_inline, other.m_size);
        m_size = other.m_size;
        other.m_size = 0;
    }

    size_t m_size = 0;
    std::unique_ptr<char[]> m_heap; // only for a text longer than kInline
    char m_inline[kInline];
};

} // namespace platform
