#pragma once

#include "fleet-service/Calendar.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fleet {

// One vehicle of the demo account with what the service tells about it.
struct FleetVehicle {
    int64_t vehicleId = 0;
    std::string name;
    std::string registration;
    std::string mapLineColor;
    std::string icon;

    // Service data.
    std::string driver;
    std::string driverGsm;
    std::string engine;
    std::string tank;
    std::string locatorExpiry;
    std::string technicalService;
    std::string oilChange;
    std::string distanceService;

    // What drives the generated days.
    int kind = 0;
    bool reportsUnits = true;
    double tankLitres = 0;
    double litresPer100Km = 0;
    double odometerBase = 0;
    int depotColumn = 0;
    int depotRow = 0;
};

// One point of a day's track.
struct TrackPoint {
    int64_t lp = 0;
    double latitude = 0;
    double longitude = 0;
    int secondOfDay = 0;
    bool parking = false;
    // Length of the stop that begins here (parking points only).
    int durationSeconds = 0;
    double totalKm = 0;
    std::string street;
};

// One entry of a day's route: a drive or a stop.
struct RouteEntry {
    int64_t lp = 0;
    bool parking = false;
    int fromSecond = 0;
    int toSecond = 0;
    double km = 0;
    std::string fromStreet;
    std::string toStreet;
};

// The state of one vehicle at one moment.
struct LiveState {
    LocalMoment moment;
    bool engineOn = false;
    int speed = 0;
    int rpm = 0;
    int direction = 0;
    int signal = 0;
    double fuel = 0;
    std::optional<std::string> fuelUnit;
    double powerSupply = 0;
    std::optional<std::string> powerSupplyUnit;
    double temperature = 0;
    int64_t odometer = 0;
    std::string street;
    double latitude = 0;
    double longitude = 0;
    // Lamp colours in the order z1, z3, z4, z6, z8, z14, z23, z28, z33.
    std::array<std::string, 9> led;
};

// The holder of the demo account.
struct AccountHolder {
    std::string name;
    std::string statusDescription;
    std::string sms;
    std::string companyName;
    std::string address1;
    std::string address2;
    std::string vat;
    std::string gsm;
    std::string mail;
    std::string expirationDate;
};

// The demo account's fleet: vehicles and their days, made from a seed so that the same seed always
// gives the same vehicles, tracks, stops and live values. Vehicles drive along a grid of named
// streets from their depot to a few stops and back; a day is planned as a whole, and "now" decides
// how much of it has happened.
class DemoFleet {
public:
    DemoFleet(uint64_t seed, int vehicleCount);

    const std::vector<FleetVehicle>& vehicles() const { return m_vehicles; }
    const FleetVehicle* vehicle(int64_t vehicleId) const;

    // The day's track points as far as `now`: the whole day for a past day, nothing for a future one.
    std::vector<TrackPoint> track(const FleetVehicle& vehicle, const CalendarDay& day,
                                  const LocalMoment& now) const;
    // The day's drives and stops as far as `now`, the current one cut at `now`.
    std::vector<RouteEntry> route(const FleetVehicle& vehicle, const CalendarDay& day,
                                  const LocalMoment& now) const;
    LiveState live(const FleetVehicle& vehicle, const LocalMoment& now) const;
    AccountHolder accountHolder() const;

    // The most a vehicle drives in one day; the odometer grows by this much per day so that it
    // never runs backwards from one day to the next.
    static constexpr double kMaxKmPerDay = 220.0;

    // The street grid: crossings numbered by column and row from the city centre, from
    // -kCityBlocks to kCityBlocks each way. The position of a point of the grid (fractional
    // columns and rows lie along its streets), and the names of its streets.
    static constexpr int kCityBlocks = 30;
    static void gridPosition(double column, double row, double& latitude, double& longitude);
    std::string rowStreet(int row) const;
    std::string columnStreet(int column) const;

private:
    struct Waypoint {
        int second = 0;
        double east = 0;  // metres from the city centre
        double north = 0; // metres from the city centre
        bool parkedFromHere = false;
        bool departure = false; // the end of a stop: not a point of its own on the map
        double speed = 0;       // km/h on the way here
        double km = 0;          // distance driven since midnight
        std::string street;
    };
    struct Position {
        double east = 0;
        double north = 0;
        double km = 0;
        double speed = 0;
        int heading = 0;
        bool parked = true;
        std::string street;
    };

    std::vector<Waypoint> plan(const FleetVehicle& vehicle, const CalendarDay& day) const;
    Position positionAt(const std::vector<Waypoint>& plan, int second) const;
    void gridPoint(int column, int row, double& east, double& north) const;
    void toDegrees(double east, double north, double& latitude, double& longitude) const;

    uint64_t m_seed;
    std::vector<FleetVehicle> m_vehicles;
};

} // namespace fleet
