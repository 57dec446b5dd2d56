/*
 * Makes TokenResponse mappable through mapEnvelope; a login answer is valid only with its token
 * record, marked Optional, and a passing base envelope check.
 */
#include "model/TokenResponse.h"

#include <array>

const ModelClass TokenResponse::modelClass = &mapEnvelope<TokenResponse>;

bool TokenResponse::isValidResponse() const {
    return token != nullptr && APIResponse::isValidResponse();
}

std::span<const platform::JSONField> TokenResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&TokenResponse::token>("token", platform::JSONPresence::Optional),
    };
    return fields;
}
