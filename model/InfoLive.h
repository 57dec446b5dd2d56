#pragma once

#include "model/APIModel.h"

#include <span>
#include <string>

// The live part of a vehicle's service data.
class InfoLive : public platform::JSONMapped<InfoLive, APIModel> {
public:
    std::string odo;
    std::string fuel;

    static std::span<const platform::JSONField> jsonFields();
};
