/*
 * Prepares a single tab test against the local fleet service and supplies the helpers that drive
 * the tab and steer the service. SetUp takes a token straight from the service, hands it to the
 * app's API and pins the service's clock, then builds the test's vehicle from the fleet's first
 * vehicle. The notification helpers post on the default center as the page would. The fault
 * helpers hold, replace or fail the service's next answers. serviceAnswer runs its own look-ups
 * marked with the probe parameter, which requests() leaves out, so those look-ups do not count as
 * the tab's requests.
 */
#include "tests/app/TabFixture.h"

#include "app/vehicle/VehicleNotifications.h"
#include "fleet-service/Calendar.h"
#include "platform/foundation/Date.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "service/API.h"

#include <httplib.h>

using namespace platform;

namespace {

constexpr long kLoadingIndicatorTag = 123;
constexpr int kHoldMilliseconds = 600000;
// Marks the fixture's own look-ups, which are not the tab's requests.
constexpr const char* kProbeParameter = "probe";

} // namespace

void TabTest::SetUp() {
    AppTest::SetUp();
    // The app's base URL is pointed at the local service before any token is requested.
    API::setAPIBaseURLWithString(service->baseURL());

    httplib::Client client("127.0.0.1", service->port());
    // The token comes from a password-grant POST sent directly to the service, outside the app's
    // client.
    auto login = client.Post(
        "/token?grant_type=password",
        std::string("password=") + fleet::FleetSettings::kDefaultPassword +
            "&uid=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0&username=" + fleet::FleetSettings::kDefaultUserName,
        "application/x-www-form-urlencoded; charset=utf-8");
    // Anything but a 200 answer stops the test here.
    ASSERT_TRUE(login && login->status == 200);
    token = nlohmann::json::parse(login->body)["token"]["access_token"].get<std::string>();
    // The token is both stored and passed to the API, and it is also kept in the member used by
    // serviceAnswer.
    storeToken(token);
    API::requestAuthForToken(token);

    // The clock is fixed at 18:00 on the text of today's date; if parsing fails, SetUp stops at
    // the assertion.
    const auto moment = fleet::LocalMoment::parse(day() + "T18:00:00");
    ASSERT_TRUE(moment);
    service->clock().setFixed(*moment);

    // The vehicle copies the first fleet vehicle's id, name, registration, map line colour and
    // icon.
    const auto& first = service->fleet().vehicles().front();
    vehicle = std::make_shared<Vehicle>();
    vehicle->vehicleId = first.vehicleId;
    vehicle->name = first.name;
    vehicle->registration = first.registration;
    vehicle->mapLineColor = first.mapLineColor;
    vehicle->icon = first.icon;
}

void TabTest::TearDown() {
    // Answers still held would keep the service's threads.
    service->faults().clear();
    // Faults are cleared before the loop runs and before the base tear-down.
    ui.runUntilIdle();
    AppTest::TearDown();
}

std::string TabTest::day(int daysBack) {
    // The date is shifted back by daysBack times 86400 seconds, so 0 gives today and 2 gives
    // 172800 seconds earlier.
    return DateFormatter("yyyy-MM-dd")
        .stringFromDate(Date::now().dateByAddingTimeInterval(-86400.0 * daysBack));
}

std::vector<std::string> TabTest::busyDays(size_t count) const {
    std::vector<std::string> days;
    const std::string vehid = std::to_string(vehicle->vehicleId);
    // Days are checked from yesterday back to at most 60 days ago, and the scan stops once count
    // days are found.
    for (int back = 1; back <= 60 && days.size() < count; ++back) {
        const std::string candidate = day(back);
        const auto track = serviceAnswer("/map?vehid=" + vehid + "&date=" + candidate);
        const auto route = serviceAnswer("/route?vehid=" + vehid + "&date=" + candidate);
        // serviceAnswer yields a non-object on failure, so a failed or unparsable look-up skips
        // the day.
        if (!track.is_object() || !route.is_object() || track["map"].size() < 3 || route["route"].size() < 2)
            continue;
        const auto& points = track["map"];
        // Only the inner points are checked for a parking stop: with three points, only index 1 is
        // looked at.
        for (size_t i = 1; i + 1 < points.size(); ++i)
            if (points[i]["label"] == "Parking") {
                days.push_back(candidate);
                break;
            }
    }
    // If too few days are found, the test fails here but still gets the days that were found.
    EXPECT_EQ(days.size(), count) << "the demo fleet has too few busy days";
    return days;
}

void TabTest::postDate(const std::string& day) {
    postDateObject(DateNotificationDay(day));
}

void TabTest::postDateObject(std::any object) {
    NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationDate, std::move(object));
}

void TabTest::postLive() {
    auto live = std::make_shared<Live>();
    NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationLive,
                                                         LiveNotificationRecord(live));
}

void TabTest::postLiveError() {
    NotificationCenter::defaultCenter().postNotification(kVelmoroNotificationLive, LiveNotificationError());
}

void TabTest::enterBackground(const std::shared_ptr<DetailPageViewController>& tab) {
    ui.enterBackground();
    // The UI goes to the background first, and then the tab's selection mark is cleared.
    tab->clearTabSelected();
}

void TabTest::enterForeground(const std::shared_ptr<DetailPageViewController>& tab, bool current) {
    ui.enterForeground();
    // Only the current tab is selected again; the loop then runs until idle so any requests this
    // starts are under way.
    if (current)
        tab->tabSelected();
    ui.runUntilIdle();
}

void TabTest::coverTab() {
    // A blank controller takes the window's root, so the tab leaves the screen.
    ui.window()->setRootViewController(std::make_shared<ViewController>());
    ui.runUntilIdle();
}

void TabTest::uncoverTab(const std::shared_ptr<ViewController>& tab) {
    ui.window()->setRootViewController(tab);
    ui.runUntilIdle();
}

std::vector<fleet::JournalEntry> TabTest::requests(const std::string& path) const {
    std::vector<fleet::JournalEntry> found;
    for (auto& entry : service->journal().entries())
        if (entry.path == path && !entry.query.count(kProbeParameter))
            found.push_back(std::move(entry));
    return found;
}

::testing::AssertionResult TabTest::waitForRequests(const std::string& path, size_t count) {
    // The wait passes on at least count requests, so more than count also passes.
    if (!ui.runUntil([&] { return requests(path).size() >= count; }))
        return ::testing::AssertionFailure()
               << requests(path).size() << " requests for " << path << ", not " << count;
    // After the requests arrive, the loop runs until idle so their completions can run.
    ui.runUntilIdle();
    return ::testing::AssertionSuccess();
}

int64_t TabTest::holdNext(const std::string& path) {
    fleet::Fault fault;
    fault.path = path;
    // 600000 ms holds the answer for ten minutes unless it is released first.
    fault.delayMs = kHoldMilliseconds;
    // The returned id is what release() expects.
    return service->faults().add(fault);
}

::testing::AssertionResult TabTest::waitUntilHeld(int count) {
    // The count must match exactly.
    if (!ui.runUntil([&] { return service->faults().waiting() == count; }))
        return ::testing::AssertionFailure() << service->faults().waiting() << " answers held, not " << count;
    return ::testing::AssertionSuccess();
}

void TabTest::release(int64_t faultId) {
    EXPECT_TRUE(service->faults().release(faultId));
}

void TabTest::answerNextWith(const std::string& path, const nlohmann::json& body) {
    fleet::Fault fault;
    fault.path = path;
    // The body is serialized as it stands, with no check against the path's usual shape.
    fault.body = body.dump();
    service->faults().add(fault);
}

void TabTest::failNext(const std::string& path, int status) {
    fleet::Fault fault;
    fault.path = path;
    fault.status = status;
    service->faults().add(fault);
}

nlohmann::json TabTest::serviceAnswer(const std::string& pathAndQuery) const {
    httplib::Client client("127.0.0.1", service->port());
    // The probe parameter is joined with "&", so pathAndQuery must already carry a query.
    auto result = client.Get(pathAndQuery + "&" + kProbeParameter + "=1",
                             httplib::Headers{{"Authorization", "Bearer " + token}});
    // A transport failure or a non-200 status gives JSON null.
    if (!result || result->status != 200)
        return nullptr;
    // Parsing is done without exceptions, so a bad body gives a discarded value rather than
    // throwing.
    return nlohmann::json::parse(result->body, nullptr, false);
}

long TabTest::rowCount(const std::shared_ptr<TableView>& table) {
    // Only section 0 is counted.
    return table->numberOfRowsInSection(0);
}

std::shared_ptr<TableViewCell> TabTest::cellAt(const std::shared_ptr<TableView>& table, long row) {
    const auto path = IndexPath::indexPathForRow(row);
    // The row is scrolled to the top without animation, and layout is forced so its cell exists
    // before it is asked for.
    table->scrollToRowAtIndexPath(path, TableViewScrollPosition::Top, false);
    table->layoutIfNeeded();
    return table->cellForRowAtIndexPath(path);
}

double TabTest::rowHeight(const std::shared_ptr<TableView>& table, long row) {
    // The height is read from the row's rect, without scrolling.
    return table->rectForRowAtIndexPath(IndexPath::indexPathForRow(row)).height();
}

bool TabTest::isSpinningLoadingRow(const std::shared_ptr<TableView>& table, long row) {
    // This goes through cellAt, so the table is scrolled to the row as a side effect.
    auto cell = cellAt(table, row);
    if (!cell || cell->reuseIdentifier() != "LoadingCell")
        return false;
    auto indicator = std::dynamic_pointer_cast<ActivityIndicatorView>(
        cell->contentView()->viewWithTag(kLoadingIndicatorTag));
    return indicator && indicator->isAnimating();
}
