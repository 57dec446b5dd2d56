/*
 * Checks the generated fleet data through the HTTP service the fixture starts: that a seed fixes
 * every answer, that the vehicle list has a set shape, and that each vehicle's past and current
 * day form a consistent map track and route. Each test takes a bearer from token(), calls get() on
 * the service, and maps the JSON body through the model response types. Route entries and map
 * points are cross-checked against each other, with metresBetween and secondsOf turning
 * coordinates and clock strings into numbers. The live and today's-track tests depend on the
 * fixture clock, which setNow() moves.
 */
#include "tests/fleet-service/FleetServiceFixture.h"

#include "model/LiveResponse.h"
#include "model/MapResponse.h"
#include "model/RouteResponse.h"
#include "model/VehiclesResponse.h"

#include <cmath>
#include <numbers>
#include <set>

namespace {

// Great-circle distance by the haversine formula on a sphere of mean Earth radius 6371 km, with
// degrees turned into radians first. Two points 0.001 degree of latitude apart come out at about
// 111 m.
double metresBetween(const platform::Coordinate& a, const platform::Coordinate& b) {
    const double rad = std::numbers::pi / 180.0;
    const double dLat = (b.latitude - a.latitude) * rad;
    const double dLon = (b.longitude - a.longitude) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * rad) *
                                                                   std::cos(b.latitude * rad) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * 6371000.0 * std::asin(std::sqrt(h));
}

// Seconds since midnight from an "HH:MM:SS" string, read at fixed offsets 0, 3 and 6, so
// "01:02:03" gives 3600 + 120 + 3 = 3723. A string too short for those offsets makes substr or
// stoi throw.
int secondsOf(const std::string& clock) {
    return std::stoi(clock.substr(0, 2)) * 3600 + std::stoi(clock.substr(3, 2)) * 60 +
           std::stoi(clock.substr(6, 2));
}

} // namespace

using FleetData = FleetServiceFixture;

// Collects five bodies, restarts the service with the same settings and expects byte-identical
// bodies. It then restarts with seed 2 and expects different bodies. A fresh token is taken after
// each restart rather than reusing the earlier bearer.
TEST_F(FleetData, theSameSeedGivesTheSameAnswersAndAnotherSeedOthers) {
    const char* const targets[] = {"/vehicles?limit=45&offset=0", "/live?vehid=1010", "/info?vehid=1010",
                                   "/map?date=2026-12-10&vehid=1010", "/route?date=2026-12-10&vehid=1010"};
    std::vector<std::string> first;
    const std::string bearer = token();
    for (const char* target : targets)
        first.push_back(get(target, bearer)->body);

    startServer(settings());
    const std::string again = token();
    for (size_t i = 0; i < std::size(targets); ++i)
        EXPECT_EQ(get(targets[i], again)->body, first[i]) << targets[i];

    // Only the vehicle page and the map are required to change with the seed; the other three
    // targets are not compared here.
    auto other = settings();
    other.seed = 2;
    startServer(other);
    const std::string otherBearer = token();
    EXPECT_NE(get(targets[0], otherBearer)->body, first[0]);
    EXPECT_NE(get(targets[3], otherBearer)->body, first[3]);
}

// Expects the first page of 45 to hold vehicles from 1001 upwards in order. Each must have a name,
// a seven-character hex line colour and one of four icon names, and exactly five of them must lack
// a registration.
TEST_F(FleetData, vehiclesLookLikeAFleet) {
    const auto page = VehiclesResponse::fromJSONString(get("/vehicles?limit=45&offset=0", token())->body);
    ASSERT_TRUE(page);
    const std::set<std::string> icons = {"car", "van", "truck", "bus"};
    int withoutRegistration = 0;
    int64_t expectedId = 1001;
    for (const auto& v : *page.record->vehicles) {
        SCOPED_TRACE(v->vehicleId);
        EXPECT_EQ(v->vehicleId, expectedId++);
        EXPECT_FALSE(v->name.empty());
        EXPECT_TRUE(isHexColour(v->mapLineColor) && v->mapLineColor.size() == 7) << v->mapLineColor;
        EXPECT_EQ(icons.count(v->icon), 1u);
        withoutRegistration += v->registration.empty() ? 1 : 0;
    }
    // Some have no registration, most have one.
    EXPECT_EQ(withoutRegistration, 5);
    // The sixth vehicle, 1006, must be one of those five.
    EXPECT_TRUE((*page.record->vehicles)[5]->registration.empty());
}

// For every vehicle from 1001 to 1045 on a past day, the route must alternate Parking and Driving
// entries across the whole day, and the map track must agree with it.
TEST_F(FleetData, aPastDayIsAWholeDayOfDrivesAndStopsAlongTheStreets) {
    const std::string bearer = token();
    int driving = 0;
    for (int64_t id = 1001; id <= 1045; ++id) {
        SCOPED_TRACE(id);
        const std::string query = "?date=2026-12-11&vehid=" + std::to_string(id);
        const auto map = MapResponse::fromJSONString(get("/map" + query, bearer)->body);
        const auto route = RouteResponse::fromJSONString(get("/route" + query, bearer)->body);
        ASSERT_TRUE(map);
        ASSERT_TRUE(route);
        const auto& points = *map.record->map;
        const auto& entries = *route.record->route;
        // total has to match the number of items actually sent, for both the map and the route.
        ASSERT_EQ(map.record->total, static_cast<int64_t>(points.size()));
        ASSERT_EQ(route.record->total, static_cast<int64_t>(entries.size()));
        ASSERT_FALSE(points.empty());
        ASSERT_FALSE(entries.empty());

        // The route covers the day without gaps, stops and drives taking turns.
        EXPECT_EQ(entries.front()->timeFrom, "00:00:00");
        EXPECT_EQ(entries.back()->timeTo, "23:59:59");
        double drivenKm = 0;
        int stops = 0;
        // Entry i has lp i, even entries are Parking and odd ones Driving, so a route always opens
        // with a stop at midnight. Each duration must equal timeTo minus timeFrom, e.g. 08:00:00
        // to 08:30:00 gives 1800 s. The next entry must start where this one ends.
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& e = *entries[i];
            EXPECT_EQ(e.lp, static_cast<int64_t>(i));
            EXPECT_EQ(e.status, i % 2 == 0 ? "Parking" : "Driving");
            EXPECT_EQ(secondsOf(e.timeTo) - secondsOf(e.timeFrom), secondsOf(e.duration));
            if (i + 1 < entries.size()) {
                EXPECT_EQ(e.timeTo, entries[i + 1]->timeFrom);
            }
            // A stop covers no ground: it has the same place in from and to and a distance of
            // exactly "0.0". A drive must have a positive distance, and the drives are summed in
            // kilometres for the track-total check below.
            if (e.status == "Parking") {
                EXPECT_EQ(e.from, e.to);
                EXPECT_EQ(e.distance, "0.0");
                ++stops;
            } else {
                EXPECT_GT(std::stod(e.distance), 0.0);
                drivenKm += std::stod(e.distance);
            }
        }

        // The track starts and ends at the depot, each stop a "Parking" point, and moves no faster
        // than a vehicle in town.
        EXPECT_EQ(points.front()->label, "Parking");
        EXPECT_EQ(points.back()->label, "Parking");
        int parkingPoints = 0;
        // Every point has lp equal to its index, lies on the requested day and has a street. Only
        // Parking points carry a duration.
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& p = *points[i];
            EXPECT_EQ(p.lp, static_cast<int64_t>(i));
            EXPECT_EQ(p.dateTime.view().substr(0, 11), "2026-12-11 ");
            EXPECT_FALSE(p.street.empty());
            if (p.label == "Parking") {
                ++parkingPoints;
                EXPECT_FALSE(p.duration.empty());
            } else {
                EXPECT_EQ(p.label, "Driving");
                EXPECT_TRUE(p.duration.empty());
            }
            // Between consecutive points, time must strictly advance and the implied speed must
            // stay under 90 km/h. Speed is metres per second times 3.6, so 600 m in 30 s is 20
            // m/s, or 72 km/h, and passes. The running total totdist never decreases.
            if (i > 0) {
                const auto& before = *points[i - 1];
                const int seconds =
                    secondsOf(p.dateTime.str().substr(11)) - secondsOf(before.dateTime.str().substr(11));
                ASSERT_GT(seconds, 0);
                const double metres = metresBetween(before.coordinate(), p.coordinate());
                EXPECT_LT(metres / seconds * 3.6, 90.0);
                EXPECT_GE(std::stod(p.totdist), std::stod(before.totdist));
            }
        }
        // The track must have one Parking point per Parking route entry, and its last point must
        // lie within a metre of the first.
        EXPECT_EQ(parkingPoints, stops);
        EXPECT_LT(metresBetween(points.front()->coordinate(), points.back()->coordinate()), 1.0);
        // The final totdist must match the summed drive distances within 0.1 km per route entry,
        // e.g. 2.1 km of slack for 21 entries.
        EXPECT_NEAR(std::stod(points.back()->totdist), drivenKm, 0.1 * static_cast<double>(entries.size()));
        // A vehicle whose track has a single point does not count as out on the day.
        driving += points.size() > 1 ? 1 : 0;
    }
    // A Friday: most of the fleet is out.
    EXPECT_GT(driving, 30);
}

// Samples every fourth vehicle, 1001, 1005 and so on up to 1045, twelve in all. Today's track and
// route must end at the fixture clock, 10:00:00. The next day must come back as a valid, empty
// answer with total 0.
TEST_F(FleetData, todaysTrackEndsNowAndFutureDaysAreEmpty) {
    const std::string bearer = token();
    for (int64_t id = 1001; id <= 1045; id += 4) {
        SCOPED_TRACE(id);
        const std::string vehid = "&vehid=" + std::to_string(id);
        const auto map = MapResponse::fromJSONString(get("/map?date=2026-12-14" + vehid, bearer)->body);
        const auto route = RouteResponse::fromJSONString(get("/route?date=2026-12-14" + vehid, bearer)->body);
        ASSERT_TRUE(map);
        ASSERT_TRUE(route);
        ASSERT_FALSE(map.record->map->empty());
        // dateTime strings are fixed-width "YYYY-MM-DD HH:MM:SS", so comparing them as text orders
        // them in time.
        EXPECT_LE(map.record->map->back()->dateTime.view(), "2026-12-14 10:00:00");
        EXPECT_EQ(route.record->route->back()->timeTo, "10:00:00");

        const auto tomorrow = MapResponse::fromJSONString(get("/map?date=2026-12-15" + vehid, bearer)->body);
        ASSERT_TRUE(tomorrow);
        EXPECT_TRUE(tomorrow.record->isValidResponse());
        EXPECT_EQ(tomorrow.record->total, 0);
        EXPECT_TRUE(tomorrow.record->map->empty());
    }
}

// Reads the live state of each vehicle and notes the first one moving and the first one parked. It
// then moves the fixture clock with setNow() to check that live positions follow the day's track.
TEST_F(FleetData, liveStateFollowsTheClockAlongTheDaysTrack) {
    const std::string bearer = token();
    // Records a failed expectation and returns null when the body does not map, so that each
    // caller can assert on the result.
    auto liveOf = [&](int64_t id) {
        const auto mapped =
            LiveResponse::fromJSONString(get("/live?vehid=" + std::to_string(id), bearer)->body);
        EXPECT_TRUE(mapped);
        return mapped.record ? mapped.record->live : nullptr;
    };

    std::optional<int64_t> moving;
    std::optional<int64_t> parked;
    for (int64_t id = 1001; id <= 1045; ++id) {
        SCOPED_TRACE(id);
        const auto live = liveOf(id);
        ASSERT_TRUE(live);
        // direction is a string holding whole degrees, from 0 to 359.
        const int direction = std::stoi(live->direction);
        EXPECT_GE(direction, 0);
        EXPECT_LE(direction, 359);
        // Each of the nine status lamps listed here must hold a hex colour.
        for (const auto* lamp :
             {&live->led->z1, &live->led->z3, &live->led->z4, &live->led->z6, &live->led->z8, &live->led->z14,
              &live->led->z23, &live->led->z28, &live->led->z33})
            EXPECT_TRUE(isHexColour(*lamp)) << *lamp;
        // Every vehicle must lie within 15 km of one fixed point.
        EXPECT_LT(metresBetween(live->coordinate(), {45.8131, 15.9775}), 15000.0);
        // A speed of "0" must go with rpm "0" and one fixed colour on lamp z4. value_or keeps the
        // first id seen in each state.
        if (live->speed == "0") {
            EXPECT_EQ(live->rpm, "0");
            EXPECT_EQ(live->led->z4, "#2962ff");
            parked = parked.value_or(id);
        } else {
            EXPECT_GT(std::stoi(live->rpm), 0);
            moving = moving.value_or(id);
        }
    }
    ASSERT_TRUE(moving);
    ASSERT_TRUE(parked);

    // A minute later the moving vehicle is elsewhere, at the end of today's track so far.
    const auto before = liveOf(*moving);
    setNow("2026-12-14T10:01:00");
    const auto after = liveOf(*moving);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->dateTime(), "2026-12-14 10:01:00");
    EXPECT_GT(metresBetween(before->coordinate(), after->coordinate()), 10.0);
    const auto map = MapResponse::fromJSONString(
        get("/map?date=2026-12-14&vehid=" + std::to_string(*moving), bearer)->body);
    ASSERT_TRUE(map);
    EXPECT_EQ(map.record->map->back()->dateTime, "2026-12-14 10:01:00");
    EXPECT_LT(metresBetween(map.record->map->back()->coordinate(), after->coordinate()), 1.0);

    // Vehicles parked at both moments stay where they are.
    setNow("2026-12-14T10:00:00");
    std::vector<std::shared_ptr<Live>> early;
    for (int64_t id = 1001; id <= 1045; ++id)
        early.push_back(liveOf(id));
    setNow("2026-12-14T10:00:30");
    int stillParked = 0;
    for (int64_t id = 1001; id <= 1045; ++id) {
        // early holds vehicle id at index id - 1001, so 1001 sits at 0 and 1045 at 44.
        const auto& before = early[static_cast<size_t>(id - 1001)];
        const auto now = liveOf(id);
        if (before->speed != "0" || now->speed != "0")
            continue;
        ++stillParked;
        EXPECT_EQ(now->location->lat, before->location->lat) << id;
        EXPECT_EQ(now->location->lon, before->location->lon) << id;
    }
    EXPECT_GT(stillParked, 0);
}

// Inspects the raw JSON, where a key the service left out is simply absent. fuelType and
// powerSupplyType must be both present or both absent, and a present fuelType must be "L" or "%".
// More than 35 of the 45 vehicles must carry units, while at least one must not.
TEST_F(FleetData, unitsAreLeftOutWhereATrackerSendsNone) {
    const std::string bearer = token();
    int withUnits = 0;
    int withoutUnits = 0;
    for (int64_t id = 1001; id <= 1045; ++id) {
        const auto body = this->body(get("/live?vehid=" + std::to_string(id), bearer));
        const auto& live = body["live"];
        EXPECT_EQ(live.contains("fuelType"), live.contains("powerSupplyType")) << id;
        (live.contains("fuelType") ? withUnits : withoutUnits)++;
        if (live.contains("fuelType")) {
            EXPECT_TRUE(live["fuelType"] == "L" || live["fuelType"] == "%");
        }
    }
    EXPECT_GT(withUnits, 35);
    EXPECT_GT(withoutUnits, 0);
}
