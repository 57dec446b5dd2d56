#pragma once

#include "platform/json/JSONDocument.h"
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
            // Never destroyed: a mapping on a background thread may still read the table while the
            // process exits, and a table built after the worker pool would go before the pool stops.
            static const std::vector<JSONField>* const fields = [] {
                auto* all =
                    new std::vector<JSONField>(Base::allJSONFields().begin(), Base::allJSONFields().end());
                const auto own = Self::jsonFields();
                all->insert(all->end(), own.begin(), own.end());
                return all;
            }();
            return *fields;
        } else {
            return Self::jsonFields();
        }
    }

    // Maps a decoded JSON value onto a new record.
    static JSONMapping<Self> fromJSON(const JSONValue& value) {
        RecordArena::Scope arena;
        auto record = makeRecord<Self>();
        std::string failure;
        if (!json_detail::mapFields(*record, allJSONFields(), value, failure))
            return json_detail::mappingError(failure);
        return record;
    }

    // Maps a value built in code (tests, tools): it is written as text and read back as an answer
    // would be.
    static JSONMapping<Self> fromJSON(const nlohmann::json& value) {
        ErrorPtr error;
        const auto document = json_detail::documentOf(value, error);
        if (!document)
            return error;
        return fromJSON(document->root());
    }

    // Decodes UTF-8 JSON text and maps it; text that is not JSON gives no record.
    static JSONMapping<Self> fromJSONString(std::string_view text) {
        ErrorPtr error;
        const auto document = JSONDocument::parse(text, error);
        if (!document)
            return error;
        return fromJSON(document->root());
    }

    nlohmann::json toJSON() const override { return json_detail::writeFields(*this, allJSONFields()); }
};

} // namespace platform
