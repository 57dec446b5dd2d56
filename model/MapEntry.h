#pragma once

#include "model/APIModel.h"
#include "model/Location.h"
#include "platform/foundation/Coordinate.h"
#include "platform/foundation/ShortText.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// One point of a vehicle's track for a day. Shown on maps as an annotation.
class MapEntry : public platform::JSONMapped<MapEntry, APIModel> {
public:
    int64_t lp = 0; // ordinal in the day's track; 0 is the first point
    std::shared_ptr<Location> location;
    // Texts held in the record itself, as a day's track has thousands of points.
    platform::ShortText dateTime;
    platform::ShortText duration; // of a stop; may be empty
    platform::ShortText totdist;
    platform::ShortText label; // "Parking" marks a parking stop
    platform::ShortText street;

    // Annotation: the position of its location, its street, and its time with the duration.
    platform::Coordinate coordinate() const;
    std::string title() const { return street.str(); }
    std::string subtitle() const;

    static std::span<const platform::JSONField> jsonFields();
};
