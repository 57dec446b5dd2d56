#pragma once

#include "platform/foundation/Error.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace json_detail {
struct ElementAccess;
}

// One value inside a decoded JSON document: an object, an array, a text, a number, a boolean or
// null. A small handle that is copied freely; it is valid as long as its document lives.
class JSONValue {
public:
    bool isObject() const;
    bool isArray() const;
    // The value rebuilt as nlohmann::json, for tests and diagnostics (slow).
    nlohmann::json toNlohmann() const;

private:
    friend struct json_detail::ElementAccess;
    alignas(void*) unsigned char m_element[2 * sizeof(void*)] = {};
};

// Decoded JSON text, read by the mapper without being decoded again. Immutable once made, so
// threads may share it.
class JSONDocument {
public:
    // Deeper nesting is refused rather than trusted to every later reader.
    static constexpr size_t kMaximumNestingDepth = 512;
    // Spare capacity behind the text that lets `parse` read a std::string where it lies.
    static constexpr size_t kPadding = 64;

    // Decodes one JSON value of UTF-8 text, with white space around it and an optional leading
    // byte-order mark. Text that is no JSON, holds anything after the value or nests deeper than
    // kMaximumNestingDepth gives nothing and `error` (kJSONModelErrorDomain,
    // kJSONModelErrorInvalidJSON). A number beyond 64 bits is read as the nearest double.
    static std::shared_ptr<const JSONDocument> parse(std::string_view text, ErrorPtr& error);
    // The same; a string with kPadding bytes of spare capacity is decoded without a copy.
    static std::shared_ptr<const JSONDocument> parse(const std::string& text, ErrorPtr& error);
    static std::shared_ptr<const JSONDocument> parse(const char* text, ErrorPtr& error) {
        return parse(std::string_view(text), error);
    }

    ~JSONDocument();
    JSONDocument(const JSONDocument&) = delete;
    JSONDocument& operator=(const JSONDocument&) = delete;

    JSONValue root() const;

    // Use parse; public only for std::make_shared.
    struct Storage;
    explicit JSONDocument(std::unique_ptr<Storage> storage);

private:
    std::unique_ptr<Storage> m_storage;
};

} // namespace platform
