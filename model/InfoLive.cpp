/*
 * Binds InfoLive's two text members, odo and fuel, to JSON keys of the same name.
 */
#include "model/InfoLive.h"

#include <array>

std::span<const platform::JSONField> InfoLive::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&InfoLive::odo>("odo"),
        field<&InfoLive::fuel>("fuel"),
    };
    return fields;
}
