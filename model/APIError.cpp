/*
 * Builds status records and maps them to JSON: code under "code", and message under the names
 * "message" and "description".
 */
#include "model/APIError.h"

#include <array>
#include <utility>

std::shared_ptr<APIError> APIError::initWithCode(int64_t code, std::string message) {
    auto error = std::make_shared<APIError>();
    error->code = code;
    error->message = std::move(message);
    return error;
}

std::span<const platform::JSONField> APIError::jsonFields() {
    using platform::field;
    // The static array is built once and outlives every call, so the returned span stays valid.
    static constexpr std::array fields{
        field<&APIError::code>("code"),
        field<&APIError::message>("message", "description"),
    };
    return fields;
}
