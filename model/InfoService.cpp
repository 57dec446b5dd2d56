/*
 * Binds InfoService's three text members, oil, tech and odo, to JSON keys of the same name.
 */
#include "model/InfoService.h"

#include <array>

std::span<const platform::JSONField> InfoService::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&InfoService::oil>("oil"),
        field<&InfoService::tech>("tech"),
        field<&InfoService::odo>("odo"),
    };
    return fields;
}
