#pragma once

#include "model/APIModel.h"

#include <span>
#include <string>

// The service part of a vehicle's service data: oil change, technical and distance service.
class InfoService : public platform::JSONMapped<InfoService, APIModel> {
public:
    std::string oil;
    std::string tech;
    std::string odo;

    static std::span<const platform::JSONField> jsonFields();
};
