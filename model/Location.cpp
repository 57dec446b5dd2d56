/*
 * Turns a location's latitude and longitude texts into a coordinate and gives its annotation
 * texts: a fixed localised title and an empty subtitle.
 */
#include "model/Location.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Numbers.h"

#include <array>

namespace {
constexpr const char* kCurrentPositionTitle = "Current position";
}

// Latitude goes first and longitude second, each converted by doubleValue.
platform::Coordinate Location::coordinate() const {
    return {platform::doubleValue(lat), platform::doubleValue(lon)};
}

std::string Location::title() const {
    return platform::Bundle::mainBundle().localizedString(kCurrentPositionTitle);
}

std::string Location::subtitle() const {
    return "";
}

std::span<const platform::JSONField> Location::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&Location::lat>("lat"),
        field<&Location::lon>("lon"),
    };
    return fields;
}
