/*
 * Builds a seeded, repeatable demo fleet whose vehicles drive a rotated street grid. The
 * constructor draws each vehicle's fixed details. `plan` turns a vehicle and a day into
 * time-stamped waypoints from its own random stream, so every call for the same seed, vehicle and
 * day gives the same day. `positionAt` interpolates between those waypoints. `track`, `route` and
 * `live` all replan from scratch and cut the day at the current moment, which keeps the three
 * views in agreement without any stored state.
 */
#include "fleet-service/DemoFleet.h"

#include "fleet-service/DemoRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace fleet {

namespace {

// The city the demo fleet drives in, and its street grid.
constexpr double kCentreLatitude = 45.8131;
constexpr double kCentreLongitude = 15.9775;
// Metres in one degree of latitude. A degree of longitude is scaled by the cosine of the latitude
// in `toDegrees`.
constexpr double kMetresPerDegree = 111320.0;
constexpr double kBlockMetres = 220.0;
// The street grid is turned by 14 degrees from true north, so headings on straight streets are
// rarely round numbers.
constexpr double kGridAngle = 14.0 * std::numbers::pi / 180.0;
constexpr int kCityBlocks = DemoFleet::kCityBlocks;
// Depots lie within 20 blocks of the centre on each axis; trip stops range over `kCityBlocks`.
constexpr int kDepotBlocks = 20;
// A tracker reports about once a minute while driving.
constexpr double kReportSeconds = 60.0;
// The last second of a day, used as the cut-off for past days and for a parking that lasts to
// midnight.
constexpr int kEndOfDay = 86399;

// Row and column names are picked by index modulo the list size, so any grid line gets a name.
const char* const kRowStreets[] = {
    "Harbour Road",  "Mill Lane",       "Station Street", "Bridge Street", "Church Lane",
    "Garden Road",   "Market Street",   "School Lane",    "Orchard Road",  "River Street",
    "Kolodvorska",   "Rue de l'Église", "Königstraße",    "Park Lane",     "Quarry Road",
    "Willow Street", "Canal Street",    "Hill Road",      "Forge Lane",    "Meadow Way",
};
const char* const kColumnStreets[] = {
    "Linden Avenue",   "Oak Avenue",     "Maple Avenue",   "Cedar Avenue", "Elm Avenue",
    "Chestnut Avenue", "Poplar Avenue",  "Birch Avenue",   "Ash Avenue",   "Pine Avenue",
    "Aleja Róż",       "Avenida do Mar", "Boulevard Nord", "Ringstraße",   "Vukovarska",
    "Harvest Avenue",  "Lake Avenue",    "Airport Road",   "Fair Avenue",  "Tower Avenue",
};

// One vehicle type's icon, possible labels, tank size, consumption and engine text.
struct Kind {
    const char* icon;
    const char* labels[3];
    double tankLitres;
    double litresPer100Km;
    bool heavy; // 24 V supply; fuel reported in per cent
    const char* engine;
};
const Kind kKinds[] = {
    {"car", {"Service car", "Pool car", "Sales car"}, 50, 6.8, false, "1.6 petrol, 85 kW"},
    {"van", {"Delivery van", "Crew van", "Café delivery"}, 75, 9.5, false, "2.0 diesel, 110 kW"},
    {"truck", {"Tipper truck", "Box truck", "Kühlkoffer"}, 300, 29.0, true, "12.8 diesel, 375 kW"},
    {"bus", {"Shuttle bus", "Minibus", "School bus"}, 250, 24.0, true, "7.7 diesel, 220 kW"},
};

// Picked per vehicle by a random draw, so two vehicles can share a colour.
const char* const kColours[] = {"#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#46f0f0",
                                "#f032e6", "#9a6324", "#008080", "#800000", "#808000", "#000075"};
const char* const kDrivers[] = {"Ana Kovač",     "Marko Horvat", "Ivan Novak",     "Petra Jurić",
                                "Luka Babić",    "Eva Marić",    "Tomislav Kralj", "Maja Perić",
                                "Josip Vuković", "Iva Knežević", "Jan Müller",     "Sofia Rossi",
                                "Nina Lovrić",   "Davor Šimić",  "Lea Tomić",      "Karlo Pavić"};

// Lamp colours; the "off" colour is written in three digits like some trackers do.
const char* const kLampGreen = "#00c853";
// The remaining lamp colours for the live state's lamp list.
const char* const kLampOff = "#777";
const char* const kLampBlue = "#2962ff";
const char* const kLampAmber = "#ffab00";
const char* const kLampRed = "#d50000";

// Mean temperature of each month in the demo city.
const double kMonthlyMeanCelsius[] = {0.5, 2.0, 6.5, 11.5, 16.5, 20.0, 22.0, 21.5, 17.0, 11.5, 6.0, 1.5};

// The odometer counts from this day on.
const int64_t kOdometerEpoch = CalendarDay{2025, 1, 1}.dayNumber();

// Reduces any 64-bit draw modulo the list length, so a raw `next()` value always picks a valid
// entry.
template <typename T, size_t N> const T& pick(const T (&list)[N], uint64_t index) {
    return list[index % N];
}

// Text longer than the 64-byte buffer is cut short by snprintf.
std::string format(const char* pattern, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Compass bearing in whole degrees, clockwise from north. For example, dEast 1 and dNorth 0 give
// atan2 = 90; dEast -1 and dNorth 0 give -90, which becomes 270. A move under 1e-6 m keeps the
// fallback heading.
int headingOf(double fromEast, double fromNorth, double toEast, double toNorth, int fallback) {
    const double dEast = toEast - fromEast;
    const double dNorth = toNorth - fromNorth;
    if (std::abs(dEast) < 1e-6 && std::abs(dNorth) < 1e-6)
        return fallback;
    int degrees = static_cast<int>(std::lround(std::atan2(dEast, dNorth) * 180.0 / std::numbers::pi));
    degrees %= 360;
    return degrees < 0 ? degrees + 360 : degrees;
}

// Two letters, a space, a number, a dash and two more letters, drawn in that order from the shared
// stream.
std::string plate(DemoRandom& rng) {
    auto letter = [&] { return static_cast<char>('A' + rng.range(0, 25)); };
    std::string text;
    text += letter();
    text += letter();
    text += ' ';
    text += std::to_string(rng.range(100, 9999));
    text += '-';
    text += letter();
    text += letter();
    return text;
}

} // namespace

// Each vehicle's draws come from a single stream in a fixed order, so the same seed always gives
// the same fleet. Adding or moving a draw changes every vehicle after it.
DemoFleet::DemoFleet(uint64_t seed, int vehicleCount) : m_seed(seed) {
    DemoRandom rng(DemoRandom::mix(seed, 0x5eed));
    for (int i = 0; i < vehicleCount; ++i) {
        FleetVehicle v;
        v.vehicleId = 1001 + i;
        const double roll = rng.uniform();
        // Type shares are 30 %, 40 %, 20 % and 10 % for indices 0 to 3.
        v.kind = roll < 0.3 ? 0 : roll < 0.7 ? 1 : roll < 0.9 ? 2 : 3;
        const Kind& kind = kKinds[v.kind];
        // Two-digit numbering: i = 0 gives "01" and i = 9 gives "10".
        const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        v.name = std::string(pick(kind.labels, rng.next())) + " " + number;
        // Some vehicles carry no registration (trailers, machines on site).
        v.registration = i % 8 == 5 ? std::string() : plate(rng);
        v.mapLineColor = pick(kColours, rng.next());
        v.icon = kind.icon;
        // Vehicles at i = 10, 21, 32 and so on report values without units.
        v.reportsUnits = i % 11 != 10;
        v.tankLitres = kind.tankLitres;
        v.litresPer100Km = kind.litresPer100Km;
        // The starting odometer is a whole number of kilometres between 4000 and 150000.
        v.odometerBase = std::floor(rng.uniform(4000, 150000));
        v.depotColumn = static_cast<int>(rng.range(-kDepotBlocks, kDepotBlocks));
        v.depotRow = static_cast<int>(rng.range(-kDepotBlocks, kDepotBlocks));

        v.driver = pick(kDrivers, rng.next());
        char gsm[32];
        std::snprintf(gsm, sizeof gsm, "+1 555 01%02d", static_cast<int>(rng.range(0, 99)));
        v.driverGsm = gsm;
        v.engine = kind.engine;
        v.tank = format("%.0f l", kind.tankLitres);
        v.locatorExpiry =
            CalendarDay::fromDayNumber(CalendarDay{2026, 3, 1}.dayNumber() + rng.range(0, 900)).text();
        v.technicalService =
            CalendarDay::fromDayNumber(CalendarDay{2027, 1, 1}.dayNumber() + rng.range(0, 364)).text();
        // Rounds up to the next thousand. For example, base 4000 plus 160000 plus a draw of 2500
        // gives 166500, so the oil change is at 167000 km and the distance service at 197000 km.
        const double nextOil = std::ceil((v.odometerBase + 160000 + rng.uniform(0, 15000)) / 1000) * 1000;
        v.oilChange = format("at %.0f km", nextOil);
        v.distanceService = format("%.0f km", nextOil + 30000);
        m_vehicles.push_back(std::move(v));
    }
}

// Linear search; returns null for an unknown id.
const FleetVehicle* DemoFleet::vehicle(int64_t vehicleId) const {
    for (const auto& v : m_vehicles)
        if (v.vehicleId == vehicleId)
            return &v;
    return nullptr;
}

std::string DemoFleet::rowStreet(int row) const {
    // The 1000 keeps the index non-negative for negative rows. The seed offset shifts which name
    // each row gets, so different seeds name the streets differently. For example, row -3 with
    // seed % 7 = 0 gives index 997 % 20 = 17.
    return pick(kRowStreets, static_cast<uint64_t>(row + 1000) + m_seed % 7);
}

std::string DemoFleet::columnStreet(int column) const {
    return pick(kColumnStreets, static_cast<uint64_t>(column + 1000) + m_seed % 5);
}

// Rotates grid metres by the grid angle. For example, column 1, row 0 gives u = 220, so east ≈
// 213.5 m and north ≈ 53.2 m.
void DemoFleet::gridPoint(int column, int row, double& east, double& north) const {
    const double u = column * kBlockMetres;
    const double v = row * kBlockMetres;
    east = u * std::cos(kGridAngle) - v * std::sin(kGridAngle);
    north = u * std::sin(kGridAngle) + v * std::cos(kGridAngle);
}

// Takes fractional column and row values and goes from the grid straight to degrees, doing the
// same rotation as `gridPoint` and the same scaling as `toDegrees`.
void DemoFleet::gridPosition(double column, double row, double& latitude, double& longitude) {
    const double u = column * kBlockMetres;
    const double v = row * kBlockMetres;
    const double east = u * std::cos(kGridAngle) - v * std::sin(kGridAngle);
    const double north = u * std::sin(kGridAngle) + v * std::cos(kGridAngle);
    latitude = kCentreLatitude + north / kMetresPerDegree;
    longitude =
        kCentreLongitude + east / (kMetresPerDegree * std::cos(kCentreLatitude * std::numbers::pi / 180.0));
}

void DemoFleet::toDegrees(double east, double north, double& latitude, double& longitude) const {
    latitude = kCentreLatitude + north / kMetresPerDegree;
    // Longitude degrees shrink with latitude: at the centre's latitude the cosine is about 0.697,
    // so one degree of longitude is about 77600 m.
    longitude =
        kCentreLongitude + east / (kMetresPerDegree * std::cos(kCentreLatitude * std::numbers::pi / 180.0));
}

// The first waypoint is always the parked depot. A day with no driving returns only that waypoint.
std::vector<DemoFleet::Waypoint> DemoFleet::plan(const FleetVehicle& vehicle, const CalendarDay& day) const {
    // The stream is keyed by seed, vehicle and day, so replanning the same day in `track`, `route`
    // or `live` gives identical waypoints.
    DemoRandom rng(DemoRandom::mix(DemoRandom::mix(m_seed, static_cast<uint64_t>(vehicle.vehicleId)),
                                   static_cast<uint64_t>(day.dayNumber())));
    // Turns a distance along the street, in blocks, into an odd house number: 3.4 blocks gives 3 *
    // 2 + 1 = 7.
    auto houseNumber = [](double along) { return std::to_string(std::lround(std::abs(along)) * 2 + 1); };

    std::vector<Waypoint> plan;
    Waypoint depot;
    gridPoint(vehicle.depotColumn, vehicle.depotRow, depot.east, depot.north);
    depot.parkedFromHere = true;
    depot.street = rowStreet(vehicle.depotRow) + " " + houseNumber(vehicle.depotColumn);
    plan.push_back(depot);

    const int weekday = day.weekday();
    // Weekday values below 5 drive on 88 % of days, value 5 on half of them, and other days on 20
    // %.
    const double activity = weekday < 5 ? 0.88 : weekday == 5 ? 0.5 : 0.2;
    if (!rng.chance(activity))
        return plan;

    // Starts at 06:00 plus a drawn number of minutes and seconds.
    double time = 6 * 3600 + rng.range(0, 150) * 60 + rng.range(0, 59);
    double km = 0;
    int column = vehicle.depotColumn;
    int row = vehicle.depotRow;
    Waypoint last = depot;

    // Stamps each waypoint with the running time and distance, and keeps `last` so that `depart`
    // can copy the point just reached.
    auto push = [&](Waypoint w) {
        w.second = static_cast<int>(std::lround(time));
        w.km = km;
        plan.push_back(w);
        last = w;
    };
    // Marks the start of a leg at the same place as the previous point, at the current time, with
    // no speed.
    auto depart = [&] {
        Waypoint w = last;
        w.parkedFromHere = false;
        w.departure = true;
        w.speed = 0;
        push(w);
    };
    // Drives straight along one street to a crossing.
    auto driveTo = [&](int toColumn, int toRow) {
        const bool alongRow = toRow == row;
        const int blocks = std::abs(alongRow ? toColumn - column : toRow - row);
        if (blocks == 0)
            return;
        const double metres = blocks * kBlockMetres;
        // Longer straight runs, from 8 blocks up, get higher speeds.
        const double speed = blocks >= 8 ? rng.uniform(45, 75) : rng.uniform(22, 50);
        const double seconds = metres / (speed / 3.6);
        // Example: 5 blocks is 1100 m. At 36 km/h that is 10 m/s, so the drive takes 110 s and is
        // split into ceil(110 / 60) = 2 steps, at f = 0.5 and f = 1.
        const int steps = std::max(1, static_cast<int>(std::ceil(seconds / kReportSeconds)));
        const double startTime = time;
        const double startKm = km;
        for (int k = 1; k <= steps; ++k) {
            const double f = static_cast<double>(k) / steps;
            const double c = column + (toColumn - column) * f;
            const double r = row + (toRow - row) * f;
            const double u = c * kBlockMetres;
            const double v = r * kBlockMetres;
            Waypoint w;
            w.east = u * std::cos(kGridAngle) - v * std::sin(kGridAngle);
            w.north = u * std::sin(kGridAngle) + v * std::cos(kGridAngle);
            w.speed = speed;
            w.street = alongRow ? rowStreet(row) + " " + houseNumber(c)
                                : columnStreet(column) + " " + houseNumber(r);
            time = startTime + seconds * f;
            km = startKm + metres / 1000.0 * f;
            push(w);
        }
        // The current crossing moves only after the drive, so each step above interpolates from
        // the old crossing.
        column = toColumn;
        row = toRow;
    };
    // Follows the streets to a crossing: one or two turns, like a driver would.
    auto travel = [&](int toColumn, int toRow) {
        // Chooses one of three ways: the column first, the row first, or a jog at a middle column
        // 30 % to 70 % of the way across.
        switch (rng.range(0, 2)) {
        case 0:
            driveTo(toColumn, row);
            driveTo(toColumn, toRow);
            break;
        case 1:
            driveTo(column, toRow);
            driveTo(toColumn, toRow);
            break;
        default: {
            const int middle =
                column + static_cast<int>(std::lround((toColumn - column) * rng.uniform(0.3, 0.7)));
            driveTo(middle, row);
            driveTo(middle, toRow);
            driveTo(toColumn, toRow);
            break;
        }
        }
    };

    depart();
    const int stops = static_cast<int>(rng.range(3, 7));
    for (int leg = 0; leg <= stops; ++leg) {
        // The last leg, or any leg starting after 18:30 (66600 s), heads back to the depot.
        const bool home = leg == stops || time > 18.5 * 3600;
        int toColumn = vehicle.depotColumn;
        int toRow = vehicle.depotRow;
        if (!home) {
            do {
                toColumn = static_cast<int>(rng.range(-kCityBlocks, kCityBlocks));
                toRow = static_cast<int>(rng.range(-kCityBlocks, kCityBlocks));
            } while (std::abs(toColumn - column) + std::abs(toRow - row) < 3 ||
                     (toColumn == vehicle.depotColumn && toRow == vehicle.depotRow));
        }
        travel(toColumn, toRow);
        // The arrival is marked on both the stored point and `last`, so the next `depart` copies a
        // point that is parked.
        plan.back().parkedFromHere = true;
        last.parkedFromHere = true;
        if (home)
            break;
        // The dwell time at a stop is drawn as minutes and seconds.
        time += rng.range(8, 75) * 60 + rng.range(0, 59);
        depart();
    }
    return plan;
}

DemoFleet::Position DemoFleet::positionAt(const std::vector<Waypoint>& plan, int second) const {
    // Picks the last waypoint whose time has come. Before the first departure this is the depot.
    size_t i = 0;
    while (i + 1 < plan.size() && plan[i + 1].second <= second)
        ++i;
    const Waypoint& here = plan[i];
    Position p;
    // The heading a vehicle stands in is the one it arrived with.
    int heading = 0;
    // Walks back to the last segment that actually moved, so a parked vehicle keeps the heading it
    // arrived with.
    for (size_t k = i; k > 0; --k) {
        const Waypoint& a = plan[k - 1];
        const Waypoint& b = plan[k];
        if (a.east != b.east || a.north != b.north) {
            heading = headingOf(a.east, a.north, b.east, b.north, 0);
            break;
        }
    }
    // A parked point, or the end of the plan, holds the vehicle still.
    if (here.parkedFromHere || i + 1 >= plan.size()) {
        p.east = here.east;
        p.north = here.north;
        p.km = here.km;
        p.heading = heading;
        p.parked = true;
        p.street = here.street;
        return p;
    }
    const Waypoint& next = plan[i + 1];
    // At least one second, so two waypoints rounded to the same second do not cause a division by
    // zero.
    const double span = std::max(1, next.second - here.second);
    // Example: from second 100 at east 0 to second 160 at east 120, second 130 gives f = 0.5 and
    // east 60.
    const double f = std::clamp((second - here.second) / span, 0.0, 1.0);
    p.east = here.east + (next.east - here.east) * f;
    p.north = here.north + (next.north - here.north) * f;
    p.km = here.km + (next.km - here.km) * f;
    p.speed = next.speed;
    p.heading = headingOf(here.east, here.north, next.east, next.north, heading);
    p.parked = false;
    p.street = next.street;
    return p;
}

std::vector<TrackPoint> DemoFleet::track(const FleetVehicle& vehicle, const CalendarDay& day,
                                         const LocalMoment& now) const {
    std::vector<TrackPoint> points;
    // A day after `now` has no track yet.
    if (day > now.day)
        return points;
    const int limit = day == now.day ? now.secondOfDay : kEndOfDay;
    const auto waypoints = plan(vehicle, day);
    for (size_t i = 0; i < waypoints.size() && waypoints[i].second <= limit; ++i) {
        const Waypoint& w = waypoints[i];
        // A departure repeats the point of the arrival before it, so it is left out of the track.
        if (w.departure)
            continue;
        TrackPoint p;
        p.lp = static_cast<int64_t>(points.size());
        toDegrees(w.east, w.north, p.latitude, p.longitude);
        p.secondOfDay = w.second;
        p.parking = w.parkedFromHere;
        if (p.parking) {
            // A parking lasts until the next waypoint, normally its departure, or until the end of
            // the day. Today it is cut off at the current second.
            const int end = i + 1 < waypoints.size() ? waypoints[i + 1].second : kEndOfDay;
            p.durationSeconds = std::min(end, limit) - w.second;
        }
        p.totalKm = w.km;
        p.street = w.street;
        points.push_back(std::move(p));
    }
    // Today's track ends where the vehicle is now.
    if (day == now.day) {
        const Position here = positionAt(waypoints, limit);
        // Adds the current moving position, unless a point already sits at this second.
        if (!here.parked && (points.empty() || points.back().secondOfDay < limit)) {
            TrackPoint p;
            p.lp = static_cast<int64_t>(points.size());
            toDegrees(here.east, here.north, p.latitude, p.longitude);
            p.secondOfDay = limit;
            p.totalKm = here.km;
            p.street = here.street;
            points.push_back(std::move(p));
        }
    }
    return points;
}

std::vector<RouteEntry> DemoFleet::route(const FleetVehicle& vehicle, const CalendarDay& day,
                                         const LocalMoment& now) const {
    std::vector<RouteEntry> entries;
    if (day > now.day)
        return entries;
    const int limit = day == now.day ? now.secondOfDay : kEndOfDay;
    const auto waypoints = plan(vehicle, day);
    // Gives one entry for each parking and one for each trip, from a departure to the next
    // parking. The moving points in between are skipped.
    for (size_t i = 0; i < waypoints.size() && waypoints[i].second <= limit; ++i) {
        const Waypoint& w = waypoints[i];
        RouteEntry e;
        e.lp = static_cast<int64_t>(entries.size());
        e.fromSecond = w.second;
        e.fromStreet = w.street;
        if (w.parkedFromHere) {
            e.parking = true;
            const int end = i + 1 < waypoints.size() ? waypoints[i + 1].second : kEndOfDay;
            e.toSecond = std::min(end, limit);
            e.toStreet = w.street;
        } else if (w.departure) {
            size_t arrival = i + 1;
            // Finds the next parked point. If there is none, the search stops at the plan's last
            // point.
            while (arrival + 1 < waypoints.size() && !waypoints[arrival].parkedFromHere)
                ++arrival;
            // A departure that is the last waypoint has no trip to show.
            if (arrival >= waypoints.size())
                break;
            if (waypoints[arrival].second <= limit) {
                e.toSecond = waypoints[arrival].second;
                e.toStreet = waypoints[arrival].street;
                e.km = waypoints[arrival].km - w.km;
            } else {
                const Position here = positionAt(waypoints, limit);
                e.toSecond = limit;
                e.toStreet = here.street;
                e.km = here.km - w.km;
            }
        } else {
            continue;
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

LiveState DemoFleet::live(const FleetVehicle& vehicle, const LocalMoment& now) const {
    const auto waypoints = plan(vehicle, now.day);
    const Position here = positionAt(waypoints, now.secondOfDay);
    const uint64_t vehicleSeed = DemoRandom::mix(m_seed, static_cast<uint64_t>(vehicle.vehicleId));
    // Three streams: `daily` is the same for the whole day (starting fuel, temperature offset),
    // `moment` changes every second but repeats for the same second, and the plan's own stream
    // sets the route.
    DemoRandom daily(DemoRandom::mix(vehicleSeed ^ 0xf00d, static_cast<uint64_t>(now.day.dayNumber())));
    DemoRandom moment(
        DemoRandom::mix(vehicleSeed, static_cast<uint64_t>(now.day.dayNumber() * 86400 + now.secondOfDay)));
    const Kind& kind = kKinds[vehicle.kind];

    LiveState s;
    s.moment = now;
    s.engineOn = !here.parked;
    if (s.engineOn) {
        const double wobble = 4.0 * std::sin(now.secondOfDay / 37.0 + static_cast<double>(vehicle.vehicleId));
        // A slow swing of ±4 km/h around the planned speed, never below 5 km/h while running.
        s.speed = std::max(5, static_cast<int>(std::lround(here.speed + wobble)));
        // A gear change every 20 km/h brings the revolutions down again.
        const int gearSpeed = s.speed % 20;
        // Example: 47 km/h gives 47 % 20 = 7, so 1200 + 560 plus a small draw.
        s.rpm = 1200 + gearSpeed * 80 + static_cast<int>(moment.range(0, 60));
    }
    s.direction = here.heading;
    s.signal = static_cast<int>(moment.range(9, 31));

    // Starts the day at 8 % to 95 % of the tank and burns fuel for the kilometres driven so far,
    // never going below 1 litre. Example: a 50 l tank at 0.5 holds 25 l; 30 km at 6.8 l per 100 km
    // uses 2.04 l, leaving 22.96 l, reported as 23.0.
    const double fuelLitres = std::max(1.0, daily.uniform(0.08, 0.95) * vehicle.tankLitres -
                                                here.km * vehicle.litresPer100Km / 100.0);
    const double fuelFraction = fuelLitres / vehicle.tankLitres;
    if (kind.heavy) {
        // Heavy vehicles report per cent with one decimal: a fraction of 0.4567 gives 45.7.
        s.fuel = std::round(fuelFraction * 1000.0) / 10.0;
        if (vehicle.reportsUnits)
            s.fuelUnit = "%";
    } else {
        s.fuel = std::round(fuelLitres * 10.0) / 10.0;
        if (vehicle.reportsUnits)
            s.fuelUnit = "L";
    }

    const double nominal = kind.heavy ? 24.0 : 12.0;
    // Charging voltage while running is about 1.16 times nominal (13.92 V on 12 V), and at rest
    // about 1.04 times (12.48 V).
    const double supply =
        s.engineOn ? nominal * 1.16 + moment.uniform(-0.2, 0.2) : nominal * 1.04 + moment.uniform(-0.15, 0.1);
    s.powerSupply = std::round(supply * 10.0) / 10.0;
    if (vehicle.reportsUnits)
        s.powerSupplyUnit = "V";

    const double hours = now.secondOfDay / 3600.0;
    // The daily swing of ±4.5 °C peaks at 15:00 and is lowest at 03:00, on top of the month's mean
    // and two small random offsets.
    const double celsius = kMonthlyMeanCelsius[now.day.month - 1] +
                           4.5 * std::cos(2.0 * std::numbers::pi * (hours - 15.0) / 24.0) +
                           daily.uniform(-2.0, 2.0) + moment.uniform(-0.3, 0.3);
    s.temperature = std::round(celsius * 10.0) / 10.0;

    // Days before the odometer's first day count as zero.
    const int64_t days = std::max<int64_t>(0, now.day.dayNumber() - kOdometerEpoch);
    s.odometer = static_cast<int64_t>(std::floor(vehicle.odometerBase + days * kMaxKmPerDay + here.km));
    s.street = here.street;
    toDegrees(here.east, here.north, s.latitude, s.longitude);

    const bool parked = here.parked;
    // Ten-minute slots, with one in five showing the door open while parked. Adding the vehicle id
    // staggers which slot each vehicle uses.
    const bool doorOpen = parked && (now.secondOfDay / 600 + vehicle.vehicleId) % 5 == 0;
    s.led = {
        s.engineOn ? kLampGreen : kLampOff,                   // ignition
        s.speed > 0 ? kLampGreen : kLampOff,                  // moving
        parked ? kLampBlue : kLampOff,                        // parked
        kLampGreen,                                           // position fix
        s.signal >= 15 ? kLampGreen : kLampAmber,             // mobile signal
        fuelFraction < 0.15 ? kLampRed : kLampOff,            // fuel reserve
        s.powerSupply < nominal * 1.01 ? kLampRed : kLampOff, // low supply
        doorOpen ? kLampAmber : kLampOff,                     // door
        s.speed > 70 ? kLampRed : kLampOff,                   // speeding
    };
    return s;
}

// Fixed values, the same for every seed.
AccountHolder DemoFleet::accountHolder() const {
    return AccountHolder{"Dana Demo",        "Active",          "150",         "Velmoro Demo Logistics",
                         "Harbour Road 12",  "10000 Demo City", "EU123456789", "+1 555 0100",
                         "demo@example.com", "2027-12-31"};
}

} // namespace fleet
