#pragma once

#include "platform/foundation/Error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace platform {

class JSONDocument;

inline constexpr const char* kJSONModelErrorDomain = "JSONModelErrorDomain";
// The text is not JSON at all.
inline constexpr int64_t kJSONModelErrorInvalidJSON = 1;
// The JSON does not fit the record's fields.
inline constexpr int64_t kJSONModelErrorMapping = 2;

// Base of every class that is mapped from JSON and written back as JSON.
class JSONModel {
public:
    virtual ~JSONModel() = default;

    // The record as one JSON object: every field under its key; an optional field without a value
    // left out, any other field without a value written as null.
    virtual nlohmann::json toJSON() const = 0;
    // The same as UTF-8 JSON text.
    std::string toJSONString() const;

protected:
    JSONModel() = default;
    JSONModel(const JSONModel&) = default;
    JSONModel& operator=(const JSONModel&) = default;
};

// The outcome of mapping JSON onto a record of class T: the new record, or the error that says
// why there is none. A failed mapping never hands out a partial record.
template <class T> struct JSONMapping {
    std::shared_ptr<T> record;
    ErrorPtr error;

    JSONMapping() = default;
    JSONMapping(std::shared_ptr<T> record) : record(std::move(record)) {}
    JSONMapping(ErrorPtr error) : error(std::move(error)) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> JSONMapping(JSONMapping<U> other)
        : record(std::move(other.record)), error(std::move(other.error)) {}

    explicit operator bool() const { return record != nullptr; }
};

namespace json_detail {

ErrorPtr mappingError(const std::string& failure);
// A value built in code, written as text and decoded again; `error` is set when it cannot be.
std::shared_ptr<const JSONDocument> documentOf(const nlohmann::json& value, ErrorPtr& error);

} // namespace json_detail

} // namespace platform
