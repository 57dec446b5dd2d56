#include "model/Vehicle.h"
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
}
