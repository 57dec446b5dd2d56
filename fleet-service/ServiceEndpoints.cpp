/*
 * Routes a client request to its answer. answer first checks the bearer token against the session
 * store and serves map tiles to anyone. It then refuses unknown paths with 404, wrong methods with
 * 405 and an Allow header, and requests without a live session with 401 on every path but /token.
 * Login, logout, vehicle paging and the per-vehicle paths each check their query parameters and
 * hand data from the demo fleet to FleetAnswers for the JSON body.
 */
#include "fleet-service/ServiceEndpoints.h"

#include "fleet-service/FleetAnswers.h"
#include "platform/foundation/PercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace fleet {

namespace {

const char* const kGrantTypePassword = "password";

// Every error answer carries its status twice: in the HTTP status and in the JSON body.
Answer failure(int status, const std::string& description) {
    return Answer{status, FleetAnswers::failure(status, description)};
}

Answer success(std::string body) {
    return Answer{200, std::move(body)};
}

// A missing key gives nullopt, so callers can tell a missing parameter from an empty one; with
// repeated keys, find returns one of them.
std::optional<std::string> queryValue(const ServiceRequest& request, const std::string& key) {
    const auto it = request.query.find(key);
    if (it == request.query.end())
        return std::nullopt;
    return it->second;
}

// Only a whole decimal int64 passes: "12" gives 12, while "", "12a", "+12", " 12" and values
// beyond int64 give nullopt. A leading minus is accepted, so callers must check for negatives
// themselves.
std::optional<int64_t> wholeNumber(const std::string& text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The paths that need a session, with the one method each answers.
const char* const kVehiclePaths[] = {"/live", "/info", "/map", "/route"};

// The match is exact, so "/live/" and "/Live" are not vehicle paths.
bool isVehiclePath(const std::string& path) {
    return std::find(std::begin(kVehiclePaths), std::end(kVehiclePaths), path) != std::end(kVehiclePaths);
}

} // namespace

ServiceEndpoints::ServiceEndpoints(const DemoFleet& fleet, SessionStore& sessions,
                                   std::function<LocalMoment()> now)
    : m_fleet(fleet), m_tiles(fleet), m_sessions(sessions), m_now(std::move(now)) {}

std::map<std::string, std::string> ServiceEndpoints::decodeForm(const std::string& body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    // The `<=` lets the text after the last '&' be read, and when end reaches the size, start
    // steps past it and the loop stops. For "a=1&&b" this gives a:"1" and b:"", and the empty pair
    // between the two '&' is skipped.
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string::npos)
            end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            const size_t equals = pair.find('=');
            // When there is no '=', substr(0, npos) takes the whole pair as the key, and the value
            // stays empty.
            const std::string key =
                platform::percentDecode(pair.substr(0, equals), platform::PlusDecoding::AsSpace);
            const std::string value =
                equals == std::string::npos
                    ? std::string()
                    : platform::percentDecode(pair.substr(equals + 1), platform::PlusDecoding::AsSpace);
            // emplace never overwrites, so the first of repeated keys wins: "a=1&a=2" gives a:"1".
            fields.emplace(key, value);
        }
        start = end + 1;
    }
    return fields;
}

std::string ServiceEndpoints::bearerToken(const std::string& authorization) {
    static const std::string kScheme = "bearer";
    // The header must be longer than "bearer" and have a space right after it. "Bearer" alone or
    // "Bearerx" gives an empty token.
    if (authorization.size() <= kScheme.size() || authorization[kScheme.size()] != ' ')
        return {};
    // The scheme is compared case-insensitively against the lowercase kScheme, so "BEARER abc" is
    // accepted.
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i])
            return {};
    // Spaces on both sides of the token are trimmed: "Bearer   abc  " gives "abc", and "Bearer   "
    // gives an empty token.
    size_t begin = kScheme.size();
    while (begin < authorization.size() && authorization[begin] == ' ')
        ++begin;
    size_t end = authorization.size();
    while (end > begin && authorization[end - 1] == ' ')
        --end;
    return authorization.substr(begin, end - begin);
}

Answer ServiceEndpoints::tile(const ServiceRequest& request) const {
    if (request.method != "GET") {
        Answer answer = failure(405, "Method not allowed");
        answer.headers.emplace_back("Allow", "GET");
        return answer;
    }
    const auto tile = DemoTiles::parse(request.path);
    if (!tile)
        return failure(404, "Not found");
    // An empty image is answered with 500 instead of an empty 200.
    Answer answer(200, m_tiles.png(*tile));
    if (answer.body.empty())
        return failure(500, "Internal server error");
    answer.contentType = "image/png";
    answer.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return answer;
}

Answer ServiceEndpoints::answer(const ServiceRequest& request, bool& authorized) const {
    // authorized is set before any routing, so the caller learns it even for tile, 404 and 405
    // answers.
    const std::string token = bearerToken(request.authorization);
    authorized = m_sessions.isLive(token);

    const std::string& path = request.path;
    if (DemoTiles::isTilePath(path))
        return tile(request);
    const bool known = path == "/token" || path == "/logout" || path == "/vehicles" || path == "/user" ||
                       isVehiclePath(path);
    if (!known)
        return failure(404, "Not found");
    // Only /token and /logout take POST; every other known path takes GET only.
    const std::string allowed = path == "/token" || path == "/logout" ? "POST" : "GET";
    if (request.method != allowed) {
        Answer answer = failure(405, "Method not allowed");
        answer.headers.emplace_back("Allow", allowed);
        return answer;
    }
    // /token is served before the session check, so a client without a session can log in.
    if (path == "/token")
        return login(request);
    if (!authorized) {
        Answer answer = failure(401, "Unauthorized");
        answer.headers.emplace_back("WWW-Authenticate", "Bearer");
        return answer;
    }
    if (path == "/logout")
        return logout(token);
    if (path == "/vehicles")
        return vehicles(request);
    if (path == "/user")
        return success(FleetAnswers::user(m_fleet.accountHolder()));
    // Every known path left at this point is a vehicle path.
    return forVehicle(request);
}

Answer ServiceEndpoints::login(const ServiceRequest& request) const {
    // grant_type comes from the query, not the form. A missing value is nullopt, which is unequal
    // to "password" and gives 400.
    if (queryValue(request, "grant_type") != kGrantTypePassword)
        return failure(400, "Unsupported grant type");
    const auto form = decodeForm(request.body);
    const auto userName = form.find("username");
    const auto password = form.find("password");
    if (userName == form.end() || password == form.end() || userName->second.empty() ||
        password->second.empty())
        return failure(400, "User name and password are required");
    // The user name and password stay in the form and never reach the query, which is what the
    // journal records.
    const auto login = m_sessions.login(userName->second, password->second);
    switch (login.outcome) {
    case SessionStore::LoginOutcome::Opened:
        return success(FleetAnswers::token(login.token));
    case SessionStore::LoginOutcome::Refused:
        return failure(400, "Invalid user name or password");
    // NoRandomSource breaks out of the switch to the 500 below.
    case SessionStore::LoginOutcome::NoRandomSource:
        break;
    }
    return failure(500, "No session could be opened");
}

Answer ServiceEndpoints::logout(const std::string& token) const {
    // The store's result is not passed on: the answer is success either way.
    m_sessions.logout(token);
    return success(FleetAnswers::success());
}

Answer ServiceEndpoints::vehicles(const ServiceRequest& request) const {
    int64_t offset = 0;
    int64_t limit = kDefaultPageSize;
    // Offset defaults to 0 and limit to kDefaultPageSize (20). A limit of 0 gives an empty page
    // that still reports the total.
    if (const auto text = queryValue(request, "offset")) {
        const auto value = wholeNumber(*text);
        if (!value || *value < 0)
            return failure(400, "\"offset\" must be a whole number of 0 or more");
        offset = *value;
    }
    if (const auto text = queryValue(request, "limit")) {
        const auto value = wholeNumber(*text);
        if (!value || *value < 0 || *value > kMaxPageSize)
            return failure(400, "\"limit\" must be a whole number from 0 to 1000");
        limit = *value;
    }
    const auto& all = m_fleet.vehicles();
    const int64_t count = static_cast<int64_t>(all.size());
    std::vector<const FleetVehicle*> page;
    // With 1000 vehicles, offset 990 and limit 20 take indices 990 to 999, so the page holds 10
    // vehicles; an offset past the end gives an empty page.
    for (int64_t i = offset; i < count && i < offset + limit; ++i)
        page.push_back(&all[static_cast<size_t>(i)]);
    // count is the whole fleet's size, not the page's.
    return success(FleetAnswers::vehicles(page, count));
}

Answer ServiceEndpoints::forVehicle(const ServiceRequest& request) const {
    const auto idText = queryValue(request, "vehid");
    if (!idText)
        return failure(400, "\"vehid\" is required");
    // A negative vehid is not refused here; it is answered 404 only if the fleet has no such
    // vehicle.
    const auto vehicleId = wholeNumber(*idText);
    if (!vehicleId)
        return failure(400, "\"vehid\" must be a whole number");
    const FleetVehicle* vehicle = m_fleet.vehicle(*vehicleId);
    if (!vehicle)
        return failure(404, "Unknown vehicle");

    // The clock is read once per request, after the vehicle is found, so one answer uses a single
    // moment.
    const LocalMoment now = m_now();
    const std::string& path = request.path;
    if (path == "/live")
        return success(FleetAnswers::live(*vehicle, m_fleet.live(*vehicle, now)));
    if (path == "/info")
        return success(FleetAnswers::info(*vehicle, m_fleet.live(*vehicle, now)));

    // Only /map and /route need a date; /live and /info have already returned above.
    const auto dayText = queryValue(request, "date");
    if (!dayText)
        return failure(400, "\"date\" is required");
    const auto day = CalendarDay::parse(*dayText);
    if (!day)
        return failure(400, "\"date\" must be a day such as 2026-12-14");
    if (path == "/map")
        return success(FleetAnswers::map(*day, m_fleet.track(*vehicle, *day, now)));
    return success(FleetAnswers::route(m_fleet.route(*vehicle, *day, now)));
}

} // namespace fleet
