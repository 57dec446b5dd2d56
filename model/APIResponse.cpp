/*
 * Defines the base envelope: its mapping of "total" and "error", the call that maps a parsed
 * nlohmann value, and the success test.
 */
#include "model/APIResponse.h"

#include <array>

namespace {
constexpr int64_t kSuccessCode = 200;
}

const ModelClass APIResponse::modelClass = &mapEnvelope<APIResponse>;

platform::JSONMapping<APIResponse> ModelClass::operator()(const nlohmann::json& answer) const {
    platform::ErrorPtr error;
    const auto document = platform::json_detail::documentOf(answer, error);
    // A value that cannot become a document is returned as the mapping's error, with no record.
    if (!document)
        return error;
    return m_map(document->root());
}

bool APIResponse::isValidResponse() const {
    // An answer with no error object is invalid, and so is one whose code is anything but 200.
    return error && error->code == kSuccessCode;
}

std::span<const platform::JSONField> APIResponse::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&APIResponse::total>("total"),
        field<&APIResponse::error>("error"),
    };
    return fields;
}
