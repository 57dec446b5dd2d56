/*
 * Maps one day's track: it is valid only when the map list is present, even if empty, and the base
 * envelope check passes.
 */
#include "model/MapResponse.h"

#include <array>

const ModelClass MapResponse::modelClass = &mapEnvelope<MapResponse>;

bool MapResponse::isValidResponse() const {
    return map.has_value() && APIResponse::isValidResponse();
}

std::span<const platform::JSONField> MapResponse::jsonFields() {
    static constexpr std::array fields{
        platform::field<&MapResponse::map>("map", platform::JSONPresence::Optional),
    };
    return fields;
}
