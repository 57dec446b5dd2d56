/*
 * Builds a vehicle's display name and binds its five members to JSON keys of the same name.
 */
#include "model/Vehicle.h"

#include <array>

std::string Vehicle::fullName() const {
    // For example, "Van" and "AB123" give "Van\nAB123"; when both are empty the empty name is
    // returned.
    if (registration.empty())
        return name;
    if (!name.empty())
        return name + "\n" + registration;
    return registration;
}

std::span<const platform::JSONField> Vehicle::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&Vehicle::vehicleId>("vehicleId"),
        field<&Vehicle::name>("name"),
        field<&Vehicle::registration>("registration"),
        field<&Vehicle::mapLineColor>("mapLineColor"),
        field<&Vehicle::icon>("icon"),
    };
    return fields;
}
