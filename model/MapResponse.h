#pragma once

#include "model/APIResponse.h"
#include "model/MapEntry.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

// The answer for one day's track of a vehicle; `total` is the number of track points.
class MapResponse : public platform::JSONMapped<MapResponse, APIResponse> {
public:
    std::optional<std::vector<std::shared_ptr<MapEntry>>> map;

    static const ModelClass modelClass;

    // Valid when the list is there (an empty list counts) and the service reports success.
    bool isValidResponse() const override;

    static std::span<const platform::JSONField> jsonFields();
};
