/*
 * Binds each of InfoAuto's nine text members to the JSON key spelled as the member, as one static
 * constexpr table returned as a span that stays valid for the program's life.
 */
#include "model/InfoAuto.h"

#include <array>

std::span<const platform::JSONField> InfoAuto::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&InfoAuto::name>("name"),
        field<&InfoAuto::registration>("registration"),
        field<&InfoAuto::mapLineColor>("mapLineColor"),
        field<&InfoAuto::icon>("icon"),
        field<&InfoAuto::driver>("driver"),
        field<&InfoAuto::driverGsm>("driverGsm"),
        field<&InfoAuto::engine>("engine"),
        field<&InfoAuto::tank>("tank"),
        field<&InfoAuto::active>("active"),
    };
    return fields;
}
