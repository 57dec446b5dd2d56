#pragma once

#include "model/APIModel.h"

#include <span>
#include <string>

// The vehicle part of a vehicle's service data.
class InfoAuto : public platform::JSONMapped<InfoAuto, APIModel> {
public:
    std::string name;
    std::string registration;
    std::string mapLineColor;
    std::string icon;
    std::string driver;
    std::string driverGsm;
    std::string engine;
    std::string tank;
    std::string active; // date until which the vehicle's locator is active

    static std::span<const platform::JSONField> jsonFields();
};
