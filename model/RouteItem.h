#pragma once

#include "model/APIModel.h"

#include <cstdint>
#include <span>
#include <string>

// One entry of a vehicle's route for a day.
class RouteItem : public platform::JSONMapped<RouteItem, APIModel> {
public:
    int64_t lp = 0;
    std::string status;
    std::string timeFrom;
    std::string timeTo;
    std::string duration;
    std::string distance; // kilometres
    std::string from;
    std::string to;

    static std::span<const platform::JSONField> jsonFields();
};
