#pragma once

// Inside the JSON mapper only: the decoding library's element behind a JSONValue handle. Kept out
// of the mapper's public headers, which every record includes.
#include "platform/json/JSONDocument.h"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

namespace platform::json_detail {

struct ElementAccess {
    static_assert(std::is_trivially_copyable_v<simdjson::dom::element>);
    static_assert(sizeof(simdjson::dom::element) <= sizeof(JSONValue::m_element));
    static_assert(alignof(simdjson::dom::element) <= alignof(JSONValue));

    static simdjson::dom::element element(const JSONValue& value) {
        simdjson::dom::element element;
        std::memcpy(static_cast<void*>(&element), value.m_element, sizeof element);
        return element;
    }
    static JSONValue value(const simdjson::dom::element& element) {
        JSONValue value;
        std::memcpy(value.m_element, static_cast<const void*>(&element), sizeof element);
        return value;
    }
};

inline simdjson::dom::element element(const JSONValue& value) {
    return ElementAccess::element(value);
}
inline JSONValue value(const simdjson::dom::element& element) {
    return ElementAccess::value(element);
}

// What a JSON value is, in the words of failures ("expected a text, found boolean").
inline const char* typeName(simdjson::dom::element_type type) {
    switch (type) {
    case simdjson::dom::element_type::ARRAY:
        return "array";
    case simdjson::dom::element_type::OBJECT:
        return "object";
    case simdjson::dom::element_type::INT64:
    case simdjson::dom::element_type::UINT64:
    case simdjson::dom::element_type::DOUBLE:
        return "number";
    case simdjson::dom::element_type::STRING:
        return "string";
    case simdjson::dom::element_type::BOOL:
        return "boolean";
    case simdjson::dom::element_type::NULL_VALUE:
        return "null";
    }
    return "value";
}

} // namespace platform::json_detail
