#include "model/MapResponse.h"
#include "model/Vehicle.h"
#include "platform/foundation/Numbers.h"
#include "tests/model/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using namespace fixtures;

// Values of every JSON kind in an integer and in a text field: each either fills the field with
// the exact value or fails the mapping; nothing is guessed.
TEST(JSONMapper, valueKindsInIntegerFields) {
    struct Case {
        const char* json;
        std::optional<int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-42", -42},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},  // beyond signed 64 bits
        {"18446744073709551616", std::nullopt}, // beyond 64 bits
        {"-9223372036854775809", std::nullopt},
        {"12.5", std::nullopt},
        {"12.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\"12\"", std::nullopt},
        {"true", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto mapping = Vehicle::fromJSON(with(vehicle(), "/vehicleId", json::parse(c.json)));
        ASSERT_EQ(mapping.record != nullptr, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(mapping.record->vehicleId, *c.value);
        } else {
            EXPECT_EQ(mapping.error->code, platform::kJSONModelErrorMapping);
        }
    }
}

TEST(JSONMapper, valueKindsInTextFields) {
    struct Case {
        const char* json;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"\"Truck\"", "Truck"},
        {"\"\"", ""},
        {"\"\\u017dutI \\u0161lep\"", "\xC5\xBDutI \xC5\xA1lep"},
        {"45", "45"},
        {"-7", "-7"},
        {"12.5", "12.5"},
        {"0.1", "0.1"},
        {"1e3", "1000"},
        {"18446744073709551615", "18446744073709551615"},
        {"true", std::nullopt},
        {"{}", std::nullopt},
        {"[\"Truck\"]", std::nullopt},
        {"null", std::nullopt}, // the name is required
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto mapping = Vehicle::fromJSON(with(vehicle(), "/name", json::parse(c.json)));
        ASSERT_EQ(mapping.record != nullptr, c.value.has_value());
        if (c.value) {
            EXPECT_EQ(mapping.record->name, *c.value);
        }
    }
}

TEST(JSONMapper, failureNamesWhereTheJSONDoesNotFit) {
    struct Case {
        json value;
        const char* where;
    };
    const Case cases[] = {
        {without(vehicle(), "/icon"), "icon"},
        {with(vehicle(), "/vehicleId", "7"), "vehicleId"},
        {json::array(), "not a JSON object"},
        // Required keys are checked first: the missing key is reported, not the bad value.
        {with(without(vehicle(), "/icon"), "/vehicleId", "7"), "icon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto mapping = Vehicle::fromJSON(c.value);
        ASSERT_TRUE(mapping.error);
        EXPECT_NE(mapping.error->localizedDescription().find(c.where), std::string::npos)
            << mapping.error->localizedDescription();
    }
}

TEST(JSONMapper, deeplyNestedTextIsRejectedWithoutCrashing) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(Vehicle::fromJSONString(deep).record);
    const std::string open = std::string(100000, '{');
    EXPECT_FALSE(Vehicle::fromJSONString(open).record);
    // A number beyond 64 bits first sends the text down the slower path that reads such numbers;
    // the nesting after it is refused there too.
    const std::string wideThenDeep = "[18446744073709551616," + deep + "]";
    const auto wide = Vehicle::fromJSONString(wideThenDeep);
    ASSERT_FALSE(wide.record);
    EXPECT_EQ(wide.error->code, platform::kJSONModelErrorInvalidJSON);
    const std::string wideInAVehicleThenOpen =
        R"({"vehicleId":7,"name":"Truck 7","note":18446744073709551616,"deep":)" + open;
    EXPECT_FALSE(Vehicle::fromJSONString(wideInAVehicleThenOpen).record);
}

// Answers on which JSON readers differ, read from their bytes as the service sends them: each has
// one clear outcome. A key given twice counts with its last value; a number beyond 64 bits is read
// as the nearest double (refused in an integer field, its text in a text field, ignored under an
// unknown key); a leading byte-order mark is skipped; anything else that is not one well-formed
// JSON value of valid UTF-8, nested at most 512 deep, is not JSON.
TEST(JSONMapper, answersThatJSONReadersReadDifferently) {
    const std::string bom = "\xEF\xBB\xBF";
    // A vehicle with `extra` spliced in as its last members.
    auto text = [](const std::string& extra) {
        std::string object = vehicle().dump();
        object.insert(object.size() - 1, "," + extra);
        return object;
    };
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    enum class Outcome { Maps, DoesNotFit, NotJSON };
    struct Case {
        std::string name;
        std::string json;
        Outcome outcome;
        int64_t vehicleId = 7;
        std::string expectedName = "Truck 7";
    };
    const Case cases[] = {
        {"key given twice", text(R"("vehicleId":8,"vehicleId":9)"), Outcome::Maps, 9},
        {"bad value first, good one last", text(R"("vehicleId":"x","vehicleId":10)"), Outcome::Maps, 10},
        {"good value first, bad one last", text(R"("vehicleId":10,"vehicleId":"x")"), Outcome::DoesNotFit},
        {"invalid UTF-8 in a field", text("\"name\":\"Truck \xC3\x28\""), Outcome::NotJSON},
        {"invalid UTF-8 under an unknown key", text("\"note\":\"\xFF\""), Outcome::NotJSON},
        {"lone surrogate escape", text(R"("note":"\udc00")"), Outcome::NotJSON},
        {"1e400 under an unknown key", text(R"("note":1e400)"), Outcome::NotJSON},
        {"-0 in an integer field", text(R"("vehicleId":-0)"), Outcome::Maps, 0},
        {"-0 in a text field", text(R"("name":-0)"), Outcome::Maps, 7, "0"},
        {"-0.0 in an integer field", text(R"("vehicleId":-0.0)"), Outcome::DoesNotFit},
        {"2^64 in an integer field", text(R"("vehicleId":18446744073709551616)"), Outcome::DoesNotFit},
        {"-2^63-1 in an integer field", text(R"("vehicleId":-9223372036854775809)"), Outcome::DoesNotFit},
        {"2^64 in a text field", text(R"("name":18446744073709551616)"), Outcome::Maps, 7,
         platform::numberToText(18446744073709551616.0)},
        {"2^64 under an unknown key", text(R"("note":18446744073709551616)"), Outcome::Maps},
        {"nesting at the limit", text("\"note\":" + nested(511)), Outcome::Maps},
        {"nesting beyond the limit", text("\"note\":" + nested(512)), Outcome::NotJSON},
        {"byte-order mark", bom + text(R"("note":1)"), Outcome::Maps},
        {"byte-order mark inside", text(R"("note":1)").insert(1, bom), Outcome::NotJSON},
        {"white space after", text(R"("note":1)") + " \r\n\t", Outcome::Maps},
        {"bytes after", text(R"("note":1)") + " x", Outcome::NotJSON},
        {"a second value after", text(R"("note":1)") + "{}", Outcome::NotJSON},
        {"NUL and bytes after", text(R"("note":1)") + std::string("\0x", 2), Outcome::NotJSON},
        {"NUL, bytes and a wide number after", text(R"("note":18446744073709551616)") + std::string("\0x", 2),
         Outcome::NotJSON},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mapping = Vehicle::fromJSONString(c.json);
        switch (c.outcome) {
        case Outcome::Maps:
            ASSERT_NE(mapping.record, nullptr) << mapping.error->localizedDescription();
            EXPECT_EQ(mapping.record->vehicleId, c.vehicleId);
            EXPECT_EQ(mapping.record->name, c.expectedName);
            break;
        case Outcome::DoesNotFit:
            ASSERT_EQ(mapping.record, nullptr);
            EXPECT_EQ(mapping.error->code, platform::kJSONModelErrorMapping);
            break;
        case Outcome::NotJSON:
            ASSERT_EQ(mapping.record, nullptr);
            EXPECT_EQ(mapping.error->code, platform::kJSONModelErrorInvalidJSON);
            break;
        }
    }
}

// The records of one answer share their storage: a record kept from it stays whole after the rest
// has gone, and once nothing holds any of them, they are all gone.
TEST(JSONMapper, recordsOfAnAnswerLiveAsLongAsTheyAreHeld) {
    json entries = json::array();
    for (int64_t lp = 0; lp < 500; ++lp)
        entries.push_back(with(mapEntry(lp), "/street",
                               "Street number " + std::to_string(lp) + (lp % 2 ? std::string(60, '.') : "")));
    auto mapping = MapResponse::fromJSON(envelope("map", entries, 500));
    ASSERT_TRUE(mapping.record);

    std::weak_ptr<MapEntry> watched = mapping.record->map->at(10);
    std::weak_ptr<Location> watchedLocation = mapping.record->map->at(10)->location;
    std::shared_ptr<MapEntry> kept = mapping.record->map->at(321);
    mapping = {};
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(watchedLocation.expired());
    EXPECT_EQ(kept->lp, 321);
    EXPECT_EQ(kept->street, "Street number 321" + std::string(60, '.'));
    EXPECT_EQ(kept->location->lat, "45.8");

    std::weak_ptr<MapEntry> last = kept;
    kept.reset();
    EXPECT_TRUE(last.expired());
}

// Texts of records that come in great numbers are written back as they were read, numbers as
// their texts.
TEST(JSONMapper, shortTextFieldsWriteBackWhatTheyRead) {
    const auto longStreet = std::string(100, 's');
    const auto mapping = MapEntry::fromJSON(with(mapEntry(2), "/street", longStreet));
    ASSERT_TRUE(mapping.record);
    EXPECT_EQ(mapping.record->totdist, "12.4");
    const auto written = mapping.record->toJSON();
    EXPECT_EQ(written["street"], longStreet);
    EXPECT_EQ(written["dateTime"], "2015-03-02 08:00:00");
    EXPECT_EQ(written["totdist"], "12.4");
    EXPECT_EQ(written["label"], "Parking");
}
