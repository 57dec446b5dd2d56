#pragma once

#include "model/APIModel.h"
#include "model/LiveLed.h"
#include "model/Location.h"
#include "model/Vehicle.h"
#include "platform/foundation/Coordinate.h"

#include <memory>
#include <optional>
#include <span>
#include <string>

// The live state of one vehicle at one moment, as the service sends it: every value other than
// the three records is held as text, also where the service sends a number. Shown on maps as an
// annotation.
class Live : public platform::JSONMapped<Live, APIModel> {
public:
    std::string datetime;
    std::shared_ptr<Vehicle> vehicles; // one vehicle, not a list
    std::string active;
    std::string speed;
    std::string powerSupply;
    std::optional<std::string> powerSupplyType; // unit of the power supply value
    std::string sig;
    std::string direction;
    std::string fuel;
    std::optional<std::string> fuelType; // unit of the fuel value
    std::string rpm;
    std::string odometer;
    std::shared_ptr<LiveLed> led;
    std::string street;
    std::string temp;
    std::shared_ptr<Location> location;

    const std::string& dateTime() const { return datetime; }
    const std::shared_ptr<Vehicle>& vehicle() const { return vehicles; }

    // Annotation: the position of its location, its time and its street.
    platform::Coordinate coordinate() const;
    std::string title() const { return datetime; }
    std::string subtitle() const { return street; }

    static std::span<const platform::JSONField> jsonFields();
};
