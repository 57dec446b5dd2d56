/*
 * Binds each of LiveLed's nine lamp texts to the JSON key spelled as its member, three to a source
 * line, in one static table.
 */
#include "model/LiveLed.h"

#include <array>

std::span<const platform::JSONField> LiveLed::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&LiveLed::z1>("z1"),   field<&LiveLed::z3>("z3"),   field<&LiveLed::z4>("z4"),
        field<&LiveLed::z6>("z6"),   field<&LiveLed::z8>("z8"),   field<&LiveLed::z14>("z14"),
        field<&LiveLed::z23>("z23"), field<&LiveLed::z28>("z28"), field<&LiveLed::z33>("z33"),
    };
    return fields;
}
