#pragma once

#include "model/APIResponse.h"
#include "model/Live.h"

#include <memory>
#include <span>

// The answer for the live state of one vehicle.
class LiveResponse : public platform::JSONMapped<LiveResponse, APIResponse> {
public:
    std::shared_ptr<Live> live;

    static const ModelClass modelClass;

    // Valid when the payload is there and the service reports success.
    bool isValidResponse() const override;

    static std::span<const platform::JSONField> jsonFields();
};
