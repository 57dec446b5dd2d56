/*
 * Builds service answers as nlohmann::json values for the tests: complete records that map, and
 * the envelope of total, error status and payload around them. A test starts from one of these
 * records and derives variants with `without` and `with`. Both take the value by copy and return
 * the changed copy, so no fixture is shared or changed between cases. vehiclesPage puts generated
 * vehicle records into an envelope.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Answers of the service as tests need them: complete records that map, and envelopes around them.
namespace fixtures {

using nlohmann::json;

// Only the id and name vary; the other fields are fixed, so two vehicles from the same defaults
// write the same JSON.
inline json vehicle(int64_t id = 7, const std::string& name = "Truck 7") {
    return {{"vehicleId", id},
            {"name", name},
            {"registration", "ZG-1234-AB"},
            {"mapLineColor", "#3366ff"},
            {"icon", "truck_blue"}};
}

inline json liveLed() {
    return {{"z1", "#00ff00"},  {"z3", "#ff0000"}, {"z4", "#888"},  {"z6", "000000"},  {"z8", "#00ff00"},
            {"z14", "#ff0000"}, {"z23", "#888"},   {"z28", "#fff"}, {"z33", "#00ff00"}};
}

// Coordinates are given as decimal texts, not JSON numbers, and are passed through unchanged, so
// tests can hand in unreadable or oddly formatted positions.
inline json location(const std::string& lat = "45.815011", const std::string& lon = "15.981919") {
    return {{"lat", lat}, {"lon", lon}};
}

// Numbers where the service sends some of them: they are held as texts.
inline json live() {
    // Nests vehicle(), liveLed() and location() so the nested records map as well. "vehicles"
    // holds one object, not a list. Some numeric fields are texts and others JSON numbers, so the
    // mapper meets both kinds.
    return {{"datetime", "2015-03-02 14:05:11"},
            {"vehicles", vehicle()},
            {"active", "1"},
            {"speed", 45},
            {"powerSupply", "12.5"},
            {"powerSupplyType", "V"},
            {"sig", "4"},
            {"direction", 270},
            {"fuel", 38.5},
            {"fuelType", "l"},
            {"rpm", 1800},
            {"odometer", "123456"},
            {"led", liveLed()},
            {"street", "Ilica 1, Zagreb"},
            {"temp", "21"},
            {"location", location()}};
}

// Only lp 2 gets a non-empty duration and label. For example, mapEntry(1) has duration "" and
// label "", while mapEntry(2) has "00:35" and "Parking".
inline json mapEntry(int64_t lp) {
    return {{"lp", lp},
            {"location", location("45.8", "15.9")},
            {"dateTime", "2015-03-02 08:00:00"},
            {"duration", lp == 2 ? "00:35" : ""},
            {"totdist", 12.4},
            {"label", lp == 2 ? "Parking" : ""},
            {"street", "Vukovarska 10"}};
}

inline json routeItem(int64_t lp) {
    return {{"lp", lp},           {"status", "Driving"}, {"timeFrom", "08:00"}, {"timeTo", "08:35"},
            {"duration", "0:35"}, {"distance", 14.2},    {"from", "Zagreb"},    {"to", "Sesvete"}};
}

inline json user() {
    return {{"name", "Ana Horvat"},
            {"statusDescription", "Active"},
            {"sms", 0},
            {"companyName", "Prijevoz d.o.o."},
            {"address1", "Ilica 1"},
            {"address2", "10000 Zagreb"},
            {"vat", "HR12345678901"},
            {"gsm", "+385911234567"},
            {"mail", "ana@example.com"},
            {"expirationDate", "2016-01-01"}};
}

inline json token() {
    return {{"access_token", "d3adb33f"}, {"token_type", "bearer"}};
}

inline json info() {
    return {{"auto",
             {{"name", "Truck 7"},
              {"registration", "ZG-1234-AB"},
              {"mapLineColor", "#3366ff"},
              {"icon", "truck_blue"},
              {"driver", "Ivo"},
              {"driverGsm", "+385917654321"},
              {"engine", "2.0"},
              {"tank", 80},
              {"active", "2016-06-30"}}},
            {"service", {{"oil", "in 2000 km"}, {"tech", "2015-09-01"}, {"odo", "150000"}}},
            {"live", {{"odo", "123456"}, {"fuel", "38.5"}}}};
}

// The payload is stored after total and error are set, so a payloadKey of "total" or "error" would
// replace that member. The status defaults to code 200 and "OK".
inline json envelope(const std::string& payloadKey, json payload, int64_t total = 1, int64_t code = 200,
                     const std::string& description = "OK") {
    json answer = {{"total", total}, {"error", {{"code", code}, {"description", description}}}};
    answer[payloadKey] = std::move(payload);
    return answer;
}

// Ids run from firstId to firstId + count - 1. For example, (21, 20, 45) gives ids 21 to 40, named
// "Vehicle 21" to "Vehicle 40", under total 45. The total is independent of count, so a page can
// claim more items than it carries, and count 0 gives an empty list.
inline json vehiclesPage(int64_t firstId, int count, int64_t total) {
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(vehicle(firstId + i, "Vehicle " + std::to_string(firstId + i)));
    return envelope("vehicles", list, total);
}

// The value with the key at `pointer` removed.
inline json without(json value, const std::string& pointer) {
    // at() throws when the parent path does not exist, so a wrong pointer fails the test instead
    // of changing nothing. Erasing a key that is absent from an existing parent object removes
    // nothing.
    const json::json_pointer path(pointer);
    value.at(path.parent_pointer()).erase(path.back());
    return value;
}

// The value with `replacement` at `pointer`.
inline json with(json value, const std::string& pointer, json replacement) {
    // operator[] with a pointer creates missing members, so this can add a key as well as replace
    // one. Passing nullptr sets the key to null rather than removing it.
    value[json::json_pointer(pointer)] = std::move(replacement);
    return value;
}

} // namespace fixtures
