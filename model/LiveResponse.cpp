/*
 * Makes LiveResponse mappable: its model class decodes through mapEnvelope, and it is valid only
 * with the live record, marked Optional, and a passing base envelope check.
 */
#include "model/LiveResponse.h"

#include <array>

const ModelClass LiveResponse::modelClass = &mapEnvelope<LiveResponse>;

bool LiveResponse::isValidResponse() const {
    return live != nullptr && APIResponse::isValidResponse();
}

std::span<const platform::JSONField> LiveResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&LiveResponse::live>("live", platform::JSONPresence::Optional),
    };
    return fields;
}
