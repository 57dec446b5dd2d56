/*
 * Tests how each API envelope type maps from JSON answers and which of three outcomes a caller
 * sees. The outcomes are a valid record, a record that maps but is not valid, or no record at all
 * with a JSON model error. A table pairs each model class with its payload key, a good and a
 * broken payload, and two flags. The list and payloadRequired flags decide how a missing or bad
 * payload is classed. expectOutcome maps one answer, derives the outcome from the record and
 * isValidResponse, and checks the record's type or the error. The other tests cover rules inside
 * payloads, the status kept in invalid answers, filled fields and default-constructed envelopes.
 */
#include "model/InfoResponse.h"
#include "model/LiveResponse.h"
#include "model/MapResponse.h"
#include "model/RouteResponse.h"
#include "model/TokenResponse.h"
#include "model/UserResponse.h"
#include "model/VehiclesResponse.h"
#include "tests/model/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace fixtures;

namespace {

// DoesNotMap means the mapping gave no record at all; MapsNotValid means a record came back but
// isValidResponse is false.
enum class Outcome { Valid, MapsNotValid, DoesNotMap };

// Outcomes are compared through these strings so that a failure prints readable names; "?" is
// reached only for a value outside the enum.
const char* describe(Outcome outcome) {
    switch (outcome) {
    case Outcome::Valid:
        return "valid";
    case Outcome::MapsNotValid:
        return "maps but not valid";
    case Outcome::DoesNotMap:
        return "does not map";
    }
    return "?";
}

// One row per envelope type; type is checked against the dynamic type of the mapped record.
struct Envelope {
    const char* name;
    ModelClass modelClass;
    const std::type_info& type;
    std::string key;
    json good;   // a payload that maps
    // Each broken payload drops one field from a fixture with without; in a list only the last
    // element is broken.
    json broken; // a payload that does not map as its record (or one list element that does not)
    // True when the payload is a JSON array; then one bad element, or an object in place of the
    // array, leaves the whole answer without a record.
    bool list;
    // Only InfoResponse sets this; for it a missing, null or broken payload gives no record
    // instead of an invalid one.
    bool payloadRequired;
};

// The order of the rows matters: recordRulesInsideAnswers picks rows by position.
std::vector<Envelope> envelopes() {
    return {
        {"TokenResponse", TokenResponse::modelClass, typeid(TokenResponse), "token", token(),
         without(token(), "/token_type"), false, false},
        {"UserResponse", UserResponse::modelClass, typeid(UserResponse), "user", user(),
         without(user(), "/sms"), false, false},
        {"VehiclesResponse", VehiclesResponse::modelClass, typeid(VehiclesResponse), "vehicles",
         json::array({vehicle(1), vehicle(2)}), json::array({vehicle(1), without(vehicle(2), "/icon")}), true,
         false},
        {"LiveResponse", LiveResponse::modelClass, typeid(LiveResponse), "live", live(),
         without(live(), "/temp"), false, false},
        {"InfoResponse", InfoResponse::modelClass, typeid(InfoResponse), "info", info(),
         without(info(), "/auto/tank"), false, true},
        {"MapResponse", MapResponse::modelClass, typeid(MapResponse), "map",
         json::array({mapEntry(0), mapEntry(1), mapEntry(2)}),
         json::array({mapEntry(0), without(mapEntry(1), "/lp")}), true, false},
        {"RouteResponse", RouteResponse::modelClass, typeid(RouteResponse), "route",
         json::array({routeItem(0), routeItem(1)}), json::array({routeItem(0), without(routeItem(1), "/lp")}),
         true, false},
    };
}

// Maps the answer as the facade does and checks what the caller would get.
void expectOutcome(const Envelope& envelope, const json& answer, Outcome expected) {
    SCOPED_TRACE(answer.dump());
    const auto mapping = envelope.modelClass(answer);
    // No record means DoesNotMap; otherwise the record's own validity check decides between Valid
    // and MapsNotValid.
    const Outcome actual = !mapping.record                     ? Outcome::DoesNotMap
                           : mapping.record->isValidResponse() ? Outcome::Valid
                                                               : Outcome::MapsNotValid;
    EXPECT_STREQ(describe(actual), describe(expected));
    if (mapping.record) {
        const APIResponse& received = *mapping.record;
        // A record of another envelope class fails here even when its outcome is right.
        EXPECT_EQ(typeid(received), envelope.type);
        EXPECT_FALSE(mapping.error);
        // Every envelope that maps carries the status the facade reports for an invalid one.
        ASSERT_TRUE(mapping.record->error);
    } else {
        // With no record the mapping must carry an error in the JSON model domain, with a
        // description.
        ASSERT_TRUE(mapping.error);
        EXPECT_EQ(mapping.error->domain, platform::kJSONModelErrorDomain);
        EXPECT_FALSE(mapping.error->localizedDescription().empty());
    }
}

} // namespace

TEST(EnvelopeMapping, failureClassesOfEveryEnvelope) {
    for (const auto& envelope : envelopes()) {
        SCOPED_TRACE(envelope.name);
        // The loop variable named envelope hides the fixture function, so the call needs its
        // qualified name.
        const json good = fixtures::envelope(envelope.key, envelope.good);
        const std::string payload = "/" + envelope.key;
        // For example, LiveResponse (neither flag) still maps without its payload but is not
        // valid, while InfoResponse gives no record.
        const Outcome withoutPayload = envelope.payloadRequired ? Outcome::DoesNotMap : Outcome::MapsNotValid;
        const Outcome brokenPayload =
            envelope.list || envelope.payloadRequired ? Outcome::DoesNotMap : Outcome::MapsNotValid;

        struct Case {
            json answer;
            Outcome outcome;
        };
        const Case cases[] = {
            {good, Outcome::Valid},
            // Not an object at all.
            {json::array({good}), Outcome::DoesNotMap},
            {42, Outcome::DoesNotMap},
            {"OK", Outcome::DoesNotMap},
            {nullptr, Outcome::DoesNotMap},
            // The count and the status are required, also inside the status.
            {without(good, "/total"), Outcome::DoesNotMap},
            {with(good, "/total", nullptr), Outcome::DoesNotMap},
            {with(good, "/total", "1"), Outcome::DoesNotMap},
            {without(good, "/error"), Outcome::DoesNotMap},
            {with(good, "/error", nullptr), Outcome::DoesNotMap},
            {with(good, "/error", json::array()), Outcome::DoesNotMap},
            {without(good, "/error/code"), Outcome::DoesNotMap},
            {with(good, "/error/code", nullptr), Outcome::DoesNotMap},
            {without(good, "/error/description"), Outcome::DoesNotMap},
            {with(good, "/error/description", nullptr), Outcome::DoesNotMap},
            // Another status than success makes a complete answer invalid.
            {with(good, "/error/code", 401), Outcome::MapsNotValid},
            {with(good, "/error/code", 500), Outcome::MapsNotValid},
            // The payload missing, null, or not mapping.
            {without(good, payload), withoutPayload},
            {with(good, payload, nullptr), withoutPayload},
            {with(good, payload, envelope.broken), brokenPayload},
            {with(good, payload, envelope.list ? json::object() : json::array()),
             envelope.list || envelope.payloadRequired ? Outcome::DoesNotMap : Outcome::MapsNotValid},
            // Keys nobody knows are ignored, at every level.
            {with(with(good, "/server", "fleet-2"), "/error/trace", "x"), Outcome::Valid},
        };
        // Every envelope runs through the same cases, so a rule that holds for one type and not
        // another shows up with that type's name in the trace.
        for (const auto& c : cases)
            expectOutcome(envelope, c.answer, c.outcome);
    }
}

TEST(EnvelopeMapping, recordRulesInsideAnswers) {
    const auto all = envelopes();
    // These indices follow the order of envelopes(): 2 vehicles, 3 live, 4 info, 6 route.
    const auto& vehicles = all[2];
    const auto& liveEnvelope = all[3];
    const auto& infoEnvelope = all[4];
    const auto& route = all[6];
    struct Case {
        const Envelope& envelope;
        json answer;
        Outcome outcome;
    };
    // Each answer changes one part of a good fixture, so the expected outcome reflects that one
    // change.
    const Case cases[] = {
        // An empty list is a present payload.
        {vehicles, envelope("vehicles", json::array(), 0), Outcome::Valid},
        {route, envelope("route", json::array(), 0), Outcome::Valid},
        // A list element that is not an object fails the whole answer.
        {vehicles, envelope("vehicles", json::array({vehicle(1), 2})), Outcome::DoesNotMap},
        {vehicles, envelope("vehicles", json::array({vehicle(1), nullptr})), Outcome::DoesNotMap},
        {vehicles, envelope("vehicles", json::array({with(vehicle(1), "/name", true)})), Outcome::DoesNotMap},
        // Inside an optional payload, whatever does not fit leaves the envelope without it.
        {liveEnvelope, envelope("live", without(live(), "/sig")), Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", without(live(), "/active")), Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", with(live(), "/vehicles", json::array({vehicle()}))),
         Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", without(live(), "/led/z33")), Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", without(live(), "/location/lon")), Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", with(live(), "/speed", true)), Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", with(live(), "/vehicles/vehicleId", 7.5)), Outcome::MapsNotValid},
        {liveEnvelope, envelope("live", "live"), Outcome::MapsNotValid},
        // The optional units may be missing or null.
        {liveEnvelope, envelope("live", with(live(), "/powerSupplyType", nullptr)), Outcome::Valid},
        {liveEnvelope, envelope("live", without(without(live(), "/powerSupplyType"), "/fuelType")),
         Outcome::Valid},
        // The service data is required with all of its parts, under the key "auto".
        {infoEnvelope, envelope("info", without(info(), "/service")), Outcome::DoesNotMap},
        {infoEnvelope, envelope("info", without(info(), "/live")), Outcome::DoesNotMap},
        {infoEnvelope, envelope("info", with(without(info(), "/auto"), "/vehicle", info()["auto"])),
         Outcome::DoesNotMap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.envelope.name);
        // The trace names the envelope because several cases share the same class.
        expectOutcome(c.envelope, c.answer, c.outcome);
    }
}

TEST(EnvelopeMapping, invalidAnswerKeepsTheServiceStatus) {
    const auto mapping = LiveResponse::modelClass(
        envelope("live", without(live(), "/temp"), 1, 200, "Vehicle data incomplete"));
    ASSERT_TRUE(mapping.record);
    EXPECT_FALSE(mapping.record->isValidResponse());
    // The record keeps the code and message from the answer rather than replacing them.
    EXPECT_EQ(mapping.record->error->code, 200);
    EXPECT_EQ(mapping.record->error->message, "Vehicle data incomplete");
}

TEST(EnvelopeMapping, goodAnswersFillTheirRecords) {
    const auto vehiclesMapping = VehiclesResponse::modelClass(vehiclesPage(100, 3, 45));
    ASSERT_TRUE(vehiclesMapping.record);
    // The cast depends on the record being a VehiclesResponse, which the typeid check in
    // expectOutcome verifies for this class.
    const auto& page = static_cast<const VehiclesResponse&>(*vehiclesMapping.record);
    EXPECT_EQ(page.total, 45);
    ASSERT_EQ(page.vehicles->size(), 3u);
    EXPECT_EQ(page.vehicles->at(2)->vehicleId, 102);
    EXPECT_EQ(page.vehicles->at(2)->name, "Vehicle 102");
    EXPECT_EQ(page.vehicles->at(2)->icon, "truck_blue");

    // fromJSON gives a record of the concrete type, so its fields are reached without the cast
    // that modelClass needs.
    const auto infoMapping = InfoResponse::fromJSON(envelope("info", info()));
    ASSERT_TRUE(infoMapping.record);
    const auto& data = *infoMapping.record->info;
    EXPECT_EQ(data.vehicle->driver, "Ivo");
    // The vehicle part is filled from the answer's "auto" key; recordRulesInsideAnswers shows that
    // the same data under "vehicle" fails.
    EXPECT_EQ(data.vehicle->tank, "80");
    EXPECT_EQ(data.service->oil, "in 2000 km");
    EXPECT_EQ(data.live->fuel, "38.5");

    const auto tokenMapping = TokenResponse::fromJSON(envelope("token", token()));
    ASSERT_TRUE(tokenMapping.record);
    EXPECT_EQ(tokenMapping.record->token->accessToken(), "d3adb33f");
    EXPECT_EQ(tokenMapping.record->token->tokenType(), "bearer");

    const auto mapMapping =
        MapResponse::fromJSON(envelope("map", json::array({mapEntry(0), mapEntry(2)}), 2));
    ASSERT_TRUE(mapMapping.record);
    // Element 1 of the mapped list comes from mapEntry(2).
    EXPECT_EQ(mapMapping.record->map->at(1)->lp, 2);
    EXPECT_EQ(mapMapping.record->map->at(1)->label, "Parking");
    EXPECT_EQ(mapMapping.record->map->at(1)->totdist, "12.4");
    EXPECT_EQ(mapMapping.record->map->at(1)->location->lat, "45.8");

    const auto routeMapping = RouteResponse::fromJSON(envelope("route", json::array({routeItem(4)})));
    ASSERT_TRUE(routeMapping.record);
    EXPECT_EQ(routeMapping.record->route->at(0)->from, "Zagreb");
    EXPECT_EQ(routeMapping.record->route->at(0)->distance, "14.2");

    const auto userMapping = UserResponse::fromJSON(envelope("user", user()));
    ASSERT_TRUE(userMapping.record);
    EXPECT_EQ(userMapping.record->user->sms, "0");
    EXPECT_EQ(userMapping.record->user->expirationDate, "2016-01-01");
}

TEST(EnvelopeMapping, plainEnvelopeIsEmptyAndNotValid) {
    // A default-constructed envelope has a zero total, no status and no payload, and is not valid.
    const VehiclesResponse vehicles;
    EXPECT_EQ(vehicles.total, 0);
    EXPECT_FALSE(vehicles.error);
    EXPECT_FALSE(vehicles.vehicles);
    EXPECT_FALSE(vehicles.isValidResponse());

    // A status alone decides validity of the base envelope.
    APIResponse base;
    // Validity of the base envelope comes from its status alone: none gives false, code 200 gives
    // true, 404 gives false.
    EXPECT_FALSE(base.isValidResponse());
    base.error = APIError::initWithCode(200, "OK");
    EXPECT_TRUE(base.isValidResponse());
    base.error = APIError::initWithCode(404, "Not found");
    EXPECT_FALSE(base.isValidResponse());
    EXPECT_EQ(base.error->message, "Not found");
}
