/*
 * Checks that the fleet service's HTTP answers map onto the client's response models. It uses the
 * fixture's token, get, body, settings, startServer and m_client. The tests page through the
 * vehicle list, merging pages as the list screen does, and follow the vehicle-count setting to an
 * empty list. They map every data endpoint onto its model class with the message OK and check that
 * records carry the vehicle asked for. Malformed, unknown or wrongly sent requests must get an
 * error envelope whose code equals the HTTP status and whose total is zero.
 */
#include "tests/fleet-service/FleetServiceFixture.h"

#include "model/APIResponse.h"
#include "model/InfoResponse.h"
#include "model/LiveResponse.h"
#include "model/MapResponse.h"
#include "model/RouteResponse.h"
#include "model/UserResponse.h"
#include "model/VehiclesResponse.h"

#include <set>

using FleetAnswersOverHttp = FleetServiceFixture;

TEST_F(FleetAnswersOverHttp, vehiclesArePagedTwentyTwentyAndFiveAsTheListMergesThem) {
    const std::string bearer = token();
    auto list = VehiclesResponse::initForLoading();
    std::vector<size_t> pageSizes;
    // The loop runs while the held count differs from the reported total. The 10-page cap stops a
    // total that never matches.
    while (static_cast<int64_t>(list->vehicles->size()) != list->total && pageSizes.size() < 10) {
        auto result = get("/vehicles?limit=20&offset=" + std::to_string(list->vehicles->size()), bearer);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200);
        const auto page = VehiclesResponse::fromJSONString(result->body);
        ASSERT_TRUE(page) << result->body;
        ASSERT_TRUE(page.record->isValidResponse());
        pageSizes.push_back(page.record->vehicles->size());
        list->nextResult(*page.record);
    }
    // 45 vehicles at a limit of 20 give the offsets 0, 20 and 40, and the page sizes 20, 20 and 5.
    EXPECT_EQ(pageSizes, (std::vector<size_t>{20, 20, 5}));
    EXPECT_EQ(list->total, 45);
    std::set<int64_t> ids;
    for (const auto& v : *list->vehicles)
        ids.insert(v->vehicleId);
    EXPECT_EQ(ids.size(), 45u);

    // A page past the end is an empty list, still a valid answer with the account's total.
    auto beyond = VehiclesResponse::fromJSONString(get("/vehicles?limit=20&offset=45", bearer)->body);
    ASSERT_TRUE(beyond);
    EXPECT_TRUE(beyond.record->isValidResponse());
    EXPECT_TRUE(beyond.record->vehicles->empty());
    EXPECT_EQ(beyond.record->total, 45);
}

// Restarts the server with a copy of the settings whose vehicleCount is 0. token is called
// afterwards, so the bearer comes from the new server.
TEST_F(FleetAnswersOverHttp, totalFollowsTheVehicleSetting) {
    auto s = settings();
    s.vehicleCount = 0;
    startServer(s);
    auto page = VehiclesResponse::fromJSONString(get("/vehicles?limit=20&offset=0", token())->body);
    ASSERT_TRUE(page);
    EXPECT_TRUE(page.record->isValidResponse());
    EXPECT_EQ(page.record->total, 0);
    EXPECT_TRUE(page.record->vehicles->empty());
}

TEST_F(FleetAnswersOverHttp, everyAnswerMapsOntoTheEnvelopeTheClientNames) {
    const std::string bearer = token();
    struct Case {
        const char* target;
        ModelClass modelClass;
    };
    // Each case pairs a target with the model class that must accept its body.
    const Case cases[] = {
        {"/vehicles?limit=20&offset=0", VehiclesResponse::modelClass},
        {"/user?", UserResponse::modelClass},
        {"/live?vehid=1001", LiveResponse::modelClass},
        {"/info?vehid=1001", InfoResponse::modelClass},
        {"/map?date=2026-12-11&vehid=1001", MapResponse::modelClass},
        {"/route?date=2026-12-11&vehid=1001", RouteResponse::modelClass},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto result = get(c.target, bearer);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        // The model class is called as a mapping function on the body and yields a result that can
        // be tested.
        const auto mapped = c.modelClass(body(result));
        ASSERT_TRUE(mapped) << result->body;
        EXPECT_TRUE(mapped.record->isValidResponse());
        EXPECT_EQ(mapped.record->error->message, "OK");
    }
}

TEST_F(FleetAnswersOverHttp, theRecordsCarryTheVehicleAskedFor) {
    const std::string bearer = token();
    const auto live = LiveResponse::fromJSONString(get("/live?vehid=1006", bearer)->body);
    ASSERT_TRUE(live);
    EXPECT_EQ(live.record->live->vehicle()->vehicleId, 1006);
    EXPECT_EQ(live.record->live->dateTime(), "2026-12-14 10:00:00");

    const auto info = InfoResponse::fromJSONString(get("/info?vehid=1006", bearer)->body);
    ASSERT_TRUE(info);
    // The info and live endpoints must agree on the name and odometer of the same vehicle.
    EXPECT_EQ(info.record->info->vehicle->name, live.record->live->vehicle()->name);
    EXPECT_EQ(info.record->info->live->odo, live.record->live->odometer);

    const auto user = UserResponse::fromJSONString(get("/user?", bearer)->body);
    ASSERT_TRUE(user);
    EXPECT_EQ(user.record->user->mail, "demo@example.com");
}

TEST_F(FleetAnswersOverHttp, badRequestsGetAnErrorEnvelopeWithTheirStatus) {
    const std::string bearer = token();
    struct Case {
        const char* method;
        const char* target;
        int status;
    };
    // The 400 cases are impossible or misordered dates, a one-digit day, a missing or empty date,
    // a missing or non-integer vehid, a negative or non-numeric offset, and a limit above 1000.
    // The 404 cases are unknown vehicles and paths, and the 405 cases use the wrong method.
    const Case cases[] = {
        {"GET", "/map?date=2026-02-30&vehid=1001", 400},
        {"GET", "/map?date=2026-13-01&vehid=1001", 400},
        {"GET", "/route?date=14-12-2026&vehid=1001", 400},
        {"GET", "/route?date=2026-12-1&vehid=1001", 400},
        {"GET", "/map?date=&vehid=1001", 400},
        {"GET", "/map?vehid=1001", 400},
        {"GET", "/live", 400},
        {"GET", "/live?vehid=abc", 400},
        {"GET", "/info?vehid=12.5", 400},
        {"GET", "/live?vehid=9999", 404},
        {"GET", "/live?vehid=0", 404},
        {"GET", "/vehicles?offset=-1&limit=20", 400},
        {"GET", "/vehicles?offset=x&limit=20", 400},
        {"GET", "/vehicles?offset=0&limit=1001", 400},
        {"GET", "/nowhere", 404},
        {"POST", "/vehicles", 405},
        {"GET", "/logout", 405},
        {"GET", "/token?grant_type=password", 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        // Every case carries the bearer token, so its status follows from the target and method
        // alone.
        const httplib::Headers headers{{"Authorization", "Bearer " + bearer}};
        auto result = std::string(c.method) == "GET" ? m_client->Get(c.target, headers)
                                                     : m_client->Post(c.target, headers, "", "text/plain");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // The generic APIResponse maps each error body. Its code must equal the HTTP status.
        const auto mapped = APIResponse::fromJSONString(result->body);
        ASSERT_TRUE(mapped) << result->body;
        EXPECT_EQ(mapped.record->error->code, c.status);
        EXPECT_FALSE(mapped.record->error->message.empty());
        EXPECT_EQ(mapped.record->total, 0);
    }
}
