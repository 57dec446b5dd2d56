/*
 * Gives a track point its annotation position and subtitle, and binds its seven members to JSON
 * keys of the same name.
 */
#include "model/MapEntry.h"

#include <array>

platform::Coordinate MapEntry::coordinate() const {
    return location ? location->coordinate() : platform::Coordinate{};
}

std::string MapEntry::subtitle() const {
    // A point with no duration shows its time alone; otherwise the duration follows in brackets,
    // as "10:02 (5 min)".
    if (duration.empty())
        return dateTime.str();
    return dateTime.str() + " (" + duration.str() + ")";
}

std::span<const platform::JSONField> MapEntry::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&MapEntry::lp>("lp"),
        field<&MapEntry::location>("location"),
        field<&MapEntry::dateTime>("dateTime"),
        field<&MapEntry::duration>("duration"),
        field<&MapEntry::totdist>("totdist"),
        field<&MapEntry::label>("label"),
        field<&MapEntry::street>("street"),
    };
    return fields;
}
