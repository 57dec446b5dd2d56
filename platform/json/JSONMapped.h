#pragma once

#include "platform/json/JSONField.h"
#include "platform/json/JSONModel.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Gives a class mapping and writing from its one table of fields. Self declares
//     static std::span<const JSONField> jsonFields();
// listing only the fields that Self itself adds; those of mapped bases come first on their own.
//     class Vehicle : public JSONMapped<Vehicle, APIModel> { ... };
template <class Self, class Base = JSONModel> class JSONMapped : public Base {
public:
    // Every stored field of Self, those of its bases first.
    static std::span<const JSONField> allJSONFields() {
        if constexpr (requires { Base::allJSONFields(); }) {
            static const std::vector<JSONField> fields = [] {
                std::vector<JSONField> all(Base::allJSONFields().begin(), Base::allJSONFields().end());
                const auto own = Self::jsonFields();
                all.insert(all.end(), own.begin(), own.end());
                return all;
            }();
            return fields;
        } else {
            return Self::jsonFields();
        }
    }

    // Maps a decoded JSON value onto a new record.
    static JSONMapping<Self> fromJSON(const nlohmann::json& value) {
        auto record = std::make_shared<Self>();
        std::string failure;
        if (!json_detail::mapRecord(*record, allJSONFields(), value, failure))
            return json_detail::mappingError(failure);
        return record;
    }

    // Parses UTF-8 JSON text and maps it; text that is not JSON gives no record.
    static JSONMapping<Self> fromJSONString(std::string_view text) {
        ErrorPtr error;
        const auto value = json_detail::parseText(text, error);
        if (error)
            return error;
        return fromJSON(value);
    }

    nlohmann::json toJSON() const override { return json_detail::writeFields(*this, allJSONFields()); }
};

} // namespace platform
