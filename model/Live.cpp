/*
 * Gives a live state its map position and its JSON key table. The position comes from the location
 * record, or is a value-initialised Coordinate when that record is absent.
 */
#include "model/Live.h"

#include <array>

platform::Coordinate Live::coordinate() const {
    return location ? location->coordinate() : platform::Coordinate{};
}

std::span<const platform::JSONField> Live::jsonFields() {
    using platform::field;
    using platform::JSONPresence;
    // Only the two unit texts are marked Optional; every other key takes the default presence,
    // including the three records.
    static constexpr std::array fields{
        field<&Live::datetime>("datetime"),
        field<&Live::vehicles>("vehicles"),
        field<&Live::active>("active"),
        field<&Live::speed>("speed"),
        field<&Live::powerSupply>("powerSupply"),
        field<&Live::powerSupplyType>("powerSupplyType", JSONPresence::Optional),
        field<&Live::sig>("sig"),
        field<&Live::direction>("direction"),
        field<&Live::fuel>("fuel"),
        field<&Live::fuelType>("fuelType", JSONPresence::Optional),
        field<&Live::rpm>("rpm"),
        field<&Live::odometer>("odometer"),
        field<&Live::led>("led"),
        field<&Live::street>("street"),
        field<&Live::temp>("temp"),
        field<&Live::location>("location"),
    };
    return fields;
}
