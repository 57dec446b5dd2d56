#pragma once

#include "model/APIModel.h"

#include <cstdint>
#include <span>
#include <string>

// One vehicle of the account.
class Vehicle : public platform::JSONMapped<Vehicle, APIModel> {
public:
    int64_t vehicleId = 0;
    std::string name;
    std::string registration;
    std::string mapLineColor; // hex colour text of the track line
    std::string icon;         // image name in the app's resources

    // The name for display: name and registration on two lines, or whichever of them there is.
    std::string fullName() const;

    static std::span<const platform::JSONField> jsonFields();
};
