/*
 * Turns the demo fleet's data into the service's JSON answers. Each public method fills the
 * client's model records and wraps them in an envelope. The envelope's "error" carries code 200
 * and "OK", and its "total" gives the count of items. Each method returns the record's own JSON
 * text. Numbers travel as text: decimal() fixes the decimal places, std::to_string writes
 * integers, and the calendar helpers write dates, clock times and durations. Only failure() builds
 * an envelope with a code other than 200.
 */
#include "fleet-service/FleetAnswers.h"

#include "model/APIError.h"
#include "model/APIResponse.h"
#include "model/Info.h"
#include "model/InfoAuto.h"
#include "model/InfoLive.h"
#include "model/InfoResponse.h"
#include "model/InfoService.h"
#include "model/Live.h"
#include "model/LiveLed.h"
#include "model/LiveResponse.h"
#include "model/Location.h"
#include "model/MapEntry.h"
#include "model/MapResponse.h"
#include "model/RouteItem.h"
#include "model/RouteResponse.h"
#include "model/Token.h"
#include "model/TokenResponse.h"
#include "model/User.h"
#include "model/UserResponse.h"
#include "model/Vehicle.h"
#include "model/VehiclesResponse.h"

#include <cstdio>
#include <memory>

namespace fleet {

namespace {

constexpr int64_t kSuccess = 200;
const char* const kSuccessDescription = "OK";

// The number of places goes in through the "*" precision. For example, decimal(13.46, 1) gives
// "13.5" and decimal(2.0, 6) gives "2.000000".
std::string decimal(double value, int places) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", places, value);
    return buffer;
}

// Every success envelope is built here, so all of them carry the same code and description.
// Callers pass the total, such as 1 for a single record or the list's size.
template <class Envelope> std::shared_ptr<Envelope> envelope(int64_t total) {
    auto answer = std::make_shared<Envelope>();
    answer->total = total;
    answer->error = APIError::initWithCode(kSuccess, kSuccessDescription);
    return answer;
}

// This record is shared by the vehicle list and the live answer. The driver, engine and service
// fields appear only in info().
std::shared_ptr<Vehicle> vehicleRecord(const FleetVehicle& v) {
    auto record = std::make_shared<Vehicle>();
    record->vehicleId = v.vehicleId;
    record->name = v.name;
    record->registration = v.registration;
    record->mapLineColor = v.mapLineColor;
    record->icon = v.icon;
    return record;
}

std::shared_ptr<Location> locationRecord(double latitude, double longitude) {
    auto record = std::make_shared<Location>();
    // Coordinates get six places, so 45.8150108 becomes "45.815011".
    record->lat = decimal(latitude, 6);
    record->lon = decimal(longitude, 6);
    return record;
}

} // namespace

std::string FleetAnswers::failure(int64_t code, const std::string& description) {
    APIResponse answer;
    // Unlike envelope(), this sets no total, so the record keeps its default.
    answer.error = APIError::initWithCode(code, description);
    return answer.toJSONString();
}

std::string FleetAnswers::success() {
    return envelope<APIResponse>(0)->toJSONString();
}

std::string FleetAnswers::token(const std::string& accessToken) {
    auto answer = envelope<TokenResponse>(1);
    answer->token = std::make_shared<Token>();
    // Token answers always carry total 1 and the "bearer" token type.
    answer->token->access_token = accessToken;
    answer->token->token_type = kTokenType;
    return answer->toJSONString();
}

std::string FleetAnswers::vehicles(const std::vector<const FleetVehicle*>& page, int64_t total) {
    // The total is passed apart from the page, so a paged answer can report the full count while
    // listing only this page's vehicles.
    auto answer = envelope<VehiclesResponse>(total);
    // The list is engaged even for an empty page, so the answer holds an empty list rather than
    // none.
    answer->vehicles.emplace();
    for (const FleetVehicle* v : page)
        answer->vehicles->push_back(vehicleRecord(*v));
    return answer->toJSONString();
}

std::string FleetAnswers::user(const AccountHolder& holder) {
    auto answer = envelope<UserResponse>(1);
    auto user = std::make_shared<User>();
    user->name = holder.name;
    user->statusDescription = holder.statusDescription;
    user->sms = holder.sms;
    user->companyName = holder.companyName;
    user->address1 = holder.address1;
    user->address2 = holder.address2;
    user->vat = holder.vat;
    user->gsm = holder.gsm;
    user->mail = holder.mail;
    user->expirationDate = holder.expirationDate;
    answer->user = user;
    return answer->toJSONString();
}

std::string FleetAnswers::live(const FleetVehicle& vehicle, const LiveState& state) {
    auto answer = envelope<LiveResponse>(1);
    auto live = std::make_shared<Live>();
    live->datetime = state.moment.text();
    live->vehicles = vehicleRecord(vehicle);
    // The engine state goes out as "1" or "0". Counters go through std::to_string, and
    // measurements get one decimal place.
    live->active = state.engineOn ? "1" : "0";
    live->speed = std::to_string(state.speed);
    live->powerSupply = decimal(state.powerSupply, 1);
    live->powerSupplyType = state.powerSupplyUnit;
    live->sig = std::to_string(state.signal);
    live->direction = std::to_string(state.direction);
    live->fuel = decimal(state.fuel, 1);
    live->fuelType = state.fuelUnit;
    live->rpm = std::to_string(state.rpm);
    live->odometer = std::to_string(state.odometer);
    auto led = std::make_shared<LiveLed>();
    // The nine LED values are mapped by position, from index 0 to z1 up to index 8 to z33. The
    // order of state.led must therefore match this list.
    led->z1 = state.led[0];
    led->z3 = state.led[1];
    led->z4 = state.led[2];
    led->z6 = state.led[3];
    led->z8 = state.led[4];
    led->z14 = state.led[5];
    led->z23 = state.led[6];
    led->z28 = state.led[7];
    led->z33 = state.led[8];
    live->led = led;
    live->street = state.street;
    live->temp = decimal(state.temperature, 1);
    live->location = locationRecord(state.latitude, state.longitude);
    answer->live = live;
    return answer->toJSONString();
}

std::string FleetAnswers::info(const FleetVehicle& vehicle, const LiveState& state) {
    auto answer = envelope<InfoResponse>(1);
    auto info = std::make_shared<Info>();
    info->vehicle = std::make_shared<InfoAuto>();
    info->vehicle->name = vehicle.name;
    info->vehicle->registration = vehicle.registration;
    info->vehicle->mapLineColor = vehicle.mapLineColor;
    info->vehicle->icon = vehicle.icon;
    info->vehicle->driver = vehicle.driver;
    info->vehicle->driverGsm = vehicle.driverGsm;
    info->vehicle->engine = vehicle.engine;
    info->vehicle->tank = vehicle.tank;
    // The record's active field carries the locator's expiry, not the engine state used in the
    // live answer.
    info->vehicle->active = vehicle.locatorExpiry;
    info->service = std::make_shared<InfoService>();
    info->service->oil = vehicle.oilChange;
    info->service->tech = vehicle.technicalService;
    info->service->odo = vehicle.distanceService;
    info->live = std::make_shared<InfoLive>();
    info->live->odo = std::to_string(state.odometer);
    info->live->fuel = decimal(state.fuel, 1);
    answer->info = info;
    return answer->toJSONString();
}

std::string FleetAnswers::map(const CalendarDay& day, const std::vector<TrackPoint>& points) {
    // The total is the number of track points, so an empty day gives total 0 and an empty list.
    auto answer = envelope<MapResponse>(static_cast<int64_t>(points.size()));
    answer->map.emplace();
    for (const TrackPoint& p : points) {
        auto entry = std::make_shared<MapEntry>();
        entry->lp = p.lp;
        entry->location = locationRecord(p.latitude, p.longitude);
        // Each point's time is built by placing its second of the day on the requested day.
        entry->dateTime = LocalMoment{day, p.secondOfDay}.text();
        // Only parking points get a duration; driving points carry an empty string.
        entry->duration = p.parking ? durationText(p.durationSeconds) : std::string();
        entry->totdist = decimal(p.totalKm, 1);
        entry->label = p.parking ? kParkingLabel : kDrivingLabel;
        entry->street = p.street;
        answer->map->push_back(std::move(entry));
    }
    return answer->toJSONString();
}

std::string FleetAnswers::route(const std::vector<RouteEntry>& entries) {
    auto answer = envelope<RouteResponse>(static_cast<int64_t>(entries.size()));
    answer->route.emplace();
    for (const RouteEntry& e : entries) {
        auto item = std::make_shared<RouteItem>();
        item->lp = e.lp;
        item->status = e.parking ? kParkingLabel : kDrivingLabel;
        item->timeFrom = clockText(e.fromSecond);
        item->timeTo = clockText(e.toSecond);
        // The duration is derived from the interval. For example, from 28800 to 30600 gives
        // durationText(1800), and clockText writes both ends as times of day.
        item->duration = durationText(e.toSecond - e.fromSecond);
        item->distance = decimal(e.km, 1);
        item->from = e.fromStreet;
        item->to = e.toStreet;
        answer->route->push_back(std::move(item));
    }
    return answer->toJSONString();
}

} // namespace fleet
