/*
 * Tests mapped records: their computed display texts, how numbers are held and written back as
 * texts, and what text that is not a record yields. One test also checks which keys each record
 * class requires. The recordClass template hides each record type behind functions, so a single
 * table can drive that test across all classes. It removes or nulls every key path of a complete
 * fixture and compares the outcome with the class's declared optional paths. The writing tests
 * compare toJSON and toJSONString output with expected JSON and read it back.
 */
#include "model/APIError.h"
#include "model/Info.h"
#include "model/InfoAuto.h"
#include "model/InfoLive.h"
#include "model/InfoService.h"
#include "model/Live.h"
#include "model/LiveLed.h"
#include "model/LiveResponse.h"
#include "model/Location.h"
#include "model/MapEntry.h"
#include "model/RouteItem.h"
#include "model/Token.h"
#include "model/User.h"
#include "model/Vehicle.h"
#include "model/VehiclesResponse.h"
#include "platform/foundation/Bundle.h"
#include "tests/model/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace fixtures;

// Name and registration are joined by a newline when both are present. Either one alone gives just
// that text, and both empty give "".
TEST(Vehicle, fullName) {
    struct Case {
        const char* name;
        const char* registration;
        const char* fullName;
    };
    const Case cases[] = {
        {"Truck 7", "ZG-1234-AB", "Truck 7\nZG-1234-AB"},
        {"Truck 7", "", "Truck 7"},
        {"", "ZG-1234-AB", "ZG-1234-AB"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullName);
        // A default-constructed Vehicle with only these two fields set, so fullName can depend on
        // nothing else.
        Vehicle vehicle;
        vehicle.name = c.name;
        vehicle.registration = c.registration;
        EXPECT_EQ(vehicle.fullName(), c.fullName);
    }
}

TEST(MapEntry, annotation) {
    struct Case {
        const char* duration;
        const char* subtitle;
    };
    // The subtitle is the dateTime, followed by the duration in parentheses when the duration is
    // non-empty. A single space counts as non-empty and gives "( )".
    const Case cases[] = {{"", "2015-03-02 08:00:00"},
                          {"00:35", "2015-03-02 08:00:00 (00:35)"},
                          {" ", "2015-03-02 08:00:00 ( )"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitle);
        auto entry = MapEntry::fromJSON(with(mapEntry(1), "/duration", c.duration)).record;
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->subtitle(), c.subtitle);
        EXPECT_EQ(entry->title(), "Vukovarska 10");
        EXPECT_EQ(entry->coordinate(), (platform::Coordinate{45.8, 15.9}));
    }
}

TEST(Location, coordinateReadsDecimalTexts) {
    struct Case {
        const char* lat;
        const char* lon;
        double latitude;
        double longitude;
    };
    // Each text is read as a leading decimal number. A leading space and a plus sign are accepted,
    // and a comma ends the reading, so "45,8" gives 45. Text with no number gives 0, and
    // out-of-range values are kept as read.
    const Case cases[] = {
        {"45.815011", "15.981919", 45.815011, 15.981919},
        {" -33.5", "+151.25", -33.5, 151.25},
        {"45,8", "15,9", 45.0, 15.0}, // read only up to the decimal comma
        {"north", "", 0.0, 0.0},
        {"95", "200", 95.0, 200.0}, // no range test
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lat) + " " + c.lon);
        auto position = Location::fromJSON(location(c.lat, c.lon)).record;
        ASSERT_TRUE(position);
        EXPECT_EQ(position->coordinate(), (platform::Coordinate{c.latitude, c.longitude}));
        // The title is the same localised text whatever the position.
        EXPECT_EQ(position->title(), platform::Bundle::mainBundle().localizedString("Current position"));
        EXPECT_EQ(position->subtitle(), "");
    }
}

TEST(Live, annotationAndGetters) {
    auto record = Live::fromJSON(live()).record;
    ASSERT_TRUE(record);
    // The title is the record's dateTime text and the subtitle its street.
    EXPECT_EQ(record->dateTime(), "2015-03-02 14:05:11");
    EXPECT_EQ(record->title(), "2015-03-02 14:05:11");
    EXPECT_EQ(record->subtitle(), "Ilica 1, Zagreb");
    EXPECT_EQ(record->coordinate(), (platform::Coordinate{45.815011, 15.981919}));
    ASSERT_TRUE(record->vehicle());
    // vehicle() gives the record nested under the "vehicles" key.
    EXPECT_EQ(record->vehicle()->vehicleId, 7);
    EXPECT_EQ(record->led->z33, "#00ff00");
}

TEST(Live, numbersAreHeldAsTextsAndUnitsMayBeMissing) {
    // fuelType is removed and powerSupplyType is null; as the only optional fields of Live, both
    // are left empty instead of refusing the record.
    auto record = Live::fromJSON(with(without(live(), "/fuelType"), "/powerSupplyType", nullptr)).record;
    ASSERT_TRUE(record);
    // The JSON numbers 45, 270, 38.5 and 1800 are held as the texts "45", "270", "38.5" and
    // "1800".
    EXPECT_EQ(record->speed, "45");
    EXPECT_EQ(record->direction, "270");
    EXPECT_EQ(record->fuel, "38.5");
    EXPECT_EQ(record->rpm, "1800");
    EXPECT_FALSE(record->powerSupplyType);
    EXPECT_FALSE(record->fuelType);

    // An empty unit is a unit, not a missing one.
    auto emptyUnit = Live::fromJSON(with(live(), "/fuelType", "")).record;
    ASSERT_TRUE(emptyUnit);
    EXPECT_EQ(emptyUnit->fuelType, std::optional<std::string>(""));
}

TEST(Live, writtenAsTextReadsBackEqual) {
    auto original = Live::fromJSON(without(live(), "/fuelType")).record;
    ASSERT_TRUE(original);
    const std::string text = original->toJSONString();

    // Numbers that became texts stay texts; a missing unit is left out.
    const auto written = json::parse(text);
    // The expected JSON is the fixture without fuelType, with its number fields replaced by their
    // texts. powerSupplyType "V" is kept.
    json expected = without(live(), "/fuelType");
    expected["speed"] = "45";
    expected["direction"] = "270";
    expected["fuel"] = "38.5";
    expected["rpm"] = "1800";
    EXPECT_EQ(written, expected);

    // Reading the written text back must give a record that writes identical JSON.
    auto copy = Live::fromJSONString(text).record;
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->toJSON(), original->toJSON());
    EXPECT_EQ(copy->speed, "45");
    EXPECT_EQ(copy->powerSupplyType, original->powerSupplyType);
    EXPECT_FALSE(copy->fuelType);
    EXPECT_EQ(copy->vehicle()->fullName(), original->vehicle()->fullName());
    EXPECT_EQ(copy->location->lat, original->location->lat);
    EXPECT_EQ(copy->led->z6, original->led->z6);
}

TEST(Live, textThatIsNotALiveRecordGivesNone) {
    // The inputs are empty, truncated, not JSON, missing required keys, an array, two values and
    // null. Each one yields no record and an error in the JSON model domain.
    for (const char* text : {"", "{", "not json", "{\"speed\": 45}", "[]", "{} {}", "null"}) {
        SCOPED_TRACE(text);
        const auto mapping = Live::fromJSONString(text);
        EXPECT_FALSE(mapping.record);
        ASSERT_TRUE(mapping.error);
        EXPECT_EQ(mapping.error->domain, platform::kJSONModelErrorDomain);
    }
    // Malformed text is reported as invalid JSON, while well-formed JSON that lacks required keys
    // is reported as a mapping error.
    EXPECT_EQ(Live::fromJSONString("{").error->code, platform::kJSONModelErrorInvalidJSON);
    EXPECT_EQ(Live::fromJSONString("{\"speed\": 45}").error->code, platform::kJSONModelErrorMapping);
}

namespace {

// Every key path of `value`, nested records' keys included (not inside lists).
void collectKeys(const json& value, const std::string& at, std::vector<std::string>& out) {
    // Scalars and arrays add no paths, so keys inside lists are never visited.
    if (!value.is_object())
        return;
    for (const auto& [key, member] : value.items()) {
        // Paths are JSON pointers, each parent before its children. For example, info() gives
        // "/auto", then "/auto/name" and so on, up to "/live/fuel".
        out.push_back(at + "/" + key);
        collectKeys(member, at + "/" + key, out);
    }
}

// Holds one record class behind type-erased functions so that classes of different types fit one
// array.
struct RecordClass {
    const char* name;
    std::function<bool(const json&)> maps;
    std::function<std::vector<std::string>()> keys; // the JSON keys of its own fields
    json complete;
    std::set<std::string> optional; // key paths the service may leave out
};

template <class Record>
RecordClass recordClass(const char* name, json complete, std::set<std::string> optional) {
    // Reports only whether a record came out, not which error occurred.
    return {name, [](const json& value) { return Record::fromJSON(value).record != nullptr; },
            [] {
                std::vector<std::string> keys;
                // Collects the key of each field the class declares, so the test can check that
                // the fixture covers every one of them.
                for (const auto& field : Record::allJSONFields())
                    keys.emplace_back(field.key);
                return keys;
            },
            std::move(complete), std::move(optional)};
}

} // namespace

// Each record class with every key in turn left out or null, nested records' keys too: a required
// key refuses the record, an optional one leaves it mapping.
TEST(Records, everyRequiredKeyIsRequiredAndOnlyThose) {
    // Only Live declares optional paths. An empty set means every key path of that fixture must be
    // required.
    const RecordClass classes[] = {
        recordClass<Vehicle>("Vehicle", vehicle(), {}),
        recordClass<Location>("Location", location(), {}),
        recordClass<LiveLed>("LiveLed", liveLed(), {}),
        recordClass<Live>("Live", live(), {"/powerSupplyType", "/fuelType"}),
        recordClass<MapEntry>("MapEntry", mapEntry(2), {}),
        recordClass<RouteItem>("RouteItem", routeItem(1), {}),
        recordClass<User>("User", user(), {}),
        recordClass<Token>("Token", token(), {}),
        recordClass<InfoAuto>("InfoAuto", info()["auto"], {}),
        recordClass<InfoService>("InfoService", info()["service"], {}),
        recordClass<InfoLive>("InfoLive", info()["live"], {}),
        recordClass<Info>("Info", info(), {}),
        recordClass<APIError>("APIError", {{"code", 200}, {"description", "OK"}}, {}),
    };
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        // The complete fixture must map first; otherwise each removal check would fail for an
        // unrelated reason.
        ASSERT_TRUE(c.maps(c.complete));
        // The complete record carries every key the class reads, so none goes unchecked.
        for (const auto& key : c.keys())
            EXPECT_TRUE(c.complete.contains(key)) << key;
        // The paths include nested records' keys. For example, removing "/auto" or "/auto/name"
        // must each refuse an Info record.
        std::vector<std::string> paths;
        collectKeys(c.complete, "", paths);
        for (const auto& path : paths) {
            SCOPED_TRACE(path);
            const bool optional = c.optional.contains(path);
            // A required key must refuse the record both when removed and when null, and an
            // optional key must leave it mapping in both forms.
            EXPECT_EQ(c.maps(without(c.complete, path)), optional);
            EXPECT_EQ(c.maps(with(c.complete, path, nullptr)), optional);
        }
        // Each declared optional path must occur in the fixture, so a misspelled path fails
        // instead of passing unchecked.
        for (const auto& path : c.optional)
            EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    }
}

TEST(Writing, keysAndMissingValues) {
    // A plain envelope: required fields without a value are null, the optional payload left out.
    EXPECT_EQ(json::parse(LiveResponse().toJSONString()), (json{{"total", 0}, {"error", nullptr}}));

    // Key maps work in both directions.
    auto status = APIError::initWithCode(401, "Unauthorized");
    // A record made with initWithCode writes its code and description under their JSON keys.
    EXPECT_EQ(status->toJSON(), (json{{"code", 401}, {"description", "Unauthorized"}}));
    auto data = Info::fromJSON(info()).record;
    ASSERT_TRUE(data);
    const auto written = data->toJSON();
    // Info writes back the fixture unchanged, except that tank, read as the number 80, is written
    // as the text "80".
    EXPECT_EQ(written, with(info(), "/auto/tank", "80"));
}

TEST(Writing, recordsBuiltInCodeMapBackEqual) {
    // How a service answers: records made in code and written as text.
    auto answer = std::make_shared<VehiclesResponse>();
    // Built in code, with the total matching the two vehicles added below.
    answer->total = 2;
    answer->error = APIError::initWithCode(200, "OK");
    answer->vehicles.emplace();
    for (int64_t id : {1, 2}) {
        auto vehicle = std::make_shared<Vehicle>();
        vehicle->vehicleId = id;
        vehicle->name = "Van " + std::to_string(id);
        vehicle->registration = "ST-" + std::to_string(id);
        vehicle->mapLineColor = "#ff8800";
        vehicle->icon = "van";
        answer->vehicles->push_back(vehicle);
    }
    // Written as text and read back, the response must be valid and must write the same JSON as
    // the original.
    const auto mapping = VehiclesResponse::fromJSONString(answer->toJSONString());
    ASSERT_TRUE(mapping.record);
    EXPECT_TRUE(mapping.record->isValidResponse());
    EXPECT_EQ(mapping.record->toJSON(), answer->toJSON());
    EXPECT_EQ(mapping.record->vehicles->at(1)->fullName(), "Van 2\nST-2");

    // An empty list stays a present payload; no list is left out.
    answer->vehicles->clear();
    // A cleared but present list is written as [] and still maps to a valid response. A reset list
    // leaves the key out entirely.
    EXPECT_EQ(json::parse(answer->toJSONString())["vehicles"], json::array());
    EXPECT_TRUE(VehiclesResponse::fromJSONString(answer->toJSONString()).record->isValidResponse());
    answer->vehicles.reset();
    EXPECT_FALSE(json::parse(answer->toJSONString()).contains("vehicles"));
}
