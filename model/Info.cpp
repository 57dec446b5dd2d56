/*
 * Binds Info's three records to JSON keys; the vehicle record is read from the key "auto".
 */
#include "model/Info.h"

#include <array>

std::span<const platform::JSONField> Info::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&Info::vehicle>("vehicle", "auto"),
        field<&Info::service>("service"),
        field<&Info::live>("live"),
    };
    return fields;
}
