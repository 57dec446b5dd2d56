/*
 * Binds RouteItem's eight members, the integer lp and seven texts, to JSON keys spelled the same,
 * from which one route entry of a day is decoded.
 */
#include "model/RouteItem.h"

#include <array>

std::span<const platform::JSONField> RouteItem::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&RouteItem::lp>("lp"),
        field<&RouteItem::status>("status"),
        field<&RouteItem::timeFrom>("timeFrom"),
        field<&RouteItem::timeTo>("timeTo"),
        field<&RouteItem::duration>("duration"),
        field<&RouteItem::distance>("distance"),
        field<&RouteItem::from>("from"),
        field<&RouteItem::to>("to"),
    };
    return fields;
}
