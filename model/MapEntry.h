#pragma once

#include "model/APIModel.h"
#include "model/Location.h"
#include "platform/foundation/Coordinate.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// One point of a vehicle's track for a day. Shown on maps as an annotation.
class MapEntry : public platform::JSONMapped<MapEntry, APIModel> {
public:
    int64_t lp = 0; // ordinal in the day's track; 0 is the first point
    std::shared_ptr<Location> location;
    std::string dateTime;
    std::string duration; // of a stop; may be empty
    std::string totdist;
    std::string label; // "Parking" marks a parking stop
    std::string street;

    // Annotation: the position of its location, its street, and its time with the duration.
    platform::Coordinate coordinate() const;
    std::string title() const { return street; }
    std::string subtitle() const;

    static std::span<const platform::JSONField> jsonFields();
};
