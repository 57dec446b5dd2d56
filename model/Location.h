#pragma once

#include "model/APIModel.h"
#include "platform/foundation/Coordinate.h"

#include <span>
#include <string>

// A position as the service sends it: latitude and longitude as decimal texts. Shown on maps as
// an annotation.
class Location : public platform::JSONMapped<Location, APIModel> {
public:
    std::string lat;
    std::string lon;

    // Both texts read as decimal numbers (0 where a text does not begin with one); no range test.
    platform::Coordinate coordinate() const;
    // The localised "Current position".
    std::string title() const;
    std::string subtitle() const;

    static std::span<const platform::JSONField> jsonFields();
};
