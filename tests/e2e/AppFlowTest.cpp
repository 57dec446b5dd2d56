// The whole app as a user walks through it, against the real fleet service program: the terms on
// a first start, the login as the demo user, the vehicle list, one vehicle's page with each of its
// five tabs showing what the service answers, a day chosen in the date sheet, back to the list,
// and the logout from the menu.
#include "app/AppDelegate.h"
#include "app/screens/LaunchViewController.h"
#include "app/screens/LoginViewController.h"
#include "app/screens/MainViewController.h"
#include "app/screens/MenuViewController.h"
#include "app/screens/TermsViewController.h"
#include "app/screens/VehicleTableViewCell.h"
#include "app/screens/VehiclesTableViewController.h"
#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/AboutDetailViewController.h"
#include "app/vehicle/InfoDetailViewController.h"
#include "app/vehicle/LiveDetailViewController.h"
#include "app/vehicle/MapDetailViewController.h"
#include "app/vehicle/RouteDetailViewController.h"
#include "app/vehicle/VehicleRouteTableViewCell.h"
#include "app/vehicle/VehicleViewController.h"
#include "model/MapEntry.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/kit/RevealViewController.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/Window.h"
#include "service/API.h"
#include "tests/support/KitDriver.h"
#include "tests/support/UiDriver.h"
#include "tests/widget/FleetServiceProcess.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr int64_t kVehicleId = 1001;
constexpr const char* kProbeParameter = "probe";

class AppFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.isRunning());
        // A clean installation.
        auto defaults = UserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(kFirstRunKey);
        defaults->removeObjectForKey(kTermsAcceptedKey);
        API::keychain().resetKeychainItem();
        APIHTTPClient::requestHeaders().removeAllObjects();
        NetworkReachabilityManager::sharedManager().overrideStatus(
            NetworkReachabilityManager::Status::ReachableViaWiFi);
        registerMainStoryboard();
        token = service.login();
        ASSERT_FALSE(token.empty());
    }

    void TearDown() override {
        if (auto window = ui.window())
            window->finishTransitions();
        ui.runUntilIdle();
        kitdriver::resetKitState();
        NetworkReachabilityManager::sharedManager().overrideStatus(std::nullopt);
    }

    // What the service answers to a GET, as the app would get it.
    nlohmann::json serviceAnswer(const std::string& pathAndQuery) const {
        const std::string prefix = "http://127.0.0.1:";
        httplib::Client client("127.0.0.1", std::stoi(service.baseURL().substr(prefix.size())));
        // Marked, so that the app's own requests can be told apart.
        auto result = client.Get(pathAndQuery + "&" + kProbeParameter + "=1",
                                 httplib::Headers{{"Authorization", "Bearer " + token}});
        return result && result->status == 200 ? nlohmann::json::parse(result->body, nullptr, false)
                                               : nlohmann::json();
    }
    // The requests the app sent for the path, oldest first.
    std::vector<FleetServiceProcess::Entry> appRequests(const std::string& path) {
        std::vector<FleetServiceProcess::Entry> sent;
        for (auto& entry : service.requestsTo(path))
            if (!entry.query.count(kProbeParameter))
                sent.push_back(std::move(entry));
        return sent;
    }
    nlohmann::json dayAnswer(const std::string& path, const std::string& day) const {
        return serviceAnswer(path + "?vehid=" + std::to_string(kVehicleId) + "&date=" + day);
    }

    // A day before the service's today on which the vehicle drove, as the app names it.
    std::string busyDay() const {
        const DateFormatter formatter(VehicleViewController::kDayFormat);
        for (int back = 1; back <= 30; ++back) {
            const auto day = formatter.stringFromDate(Date::now().dateByAddingTimeInterval(-86400.0 * back));
            if (dayAnswer("/route", day)["route"].size() >= 2)
                return day;
        }
        return {};
    }

    std::shared_ptr<Button> buttonTitled(const std::string& title) const {
        for (const auto& button : ui.visibleViews<Button>())
            if (button->currentTitle() == title)
                return button;
        return nullptr;
    }

    static std::shared_ptr<TableView> firstTable(const std::shared_ptr<View>& view) {
        for (const auto& subview : view->subviews())
            if (auto table = std::dynamic_pointer_cast<TableView>(subview))
                return table;
        return nullptr;
    }

    // Each row of a table, built by scrolling it into view: its main text, or the texts of a route
    // row's labels.
    static std::vector<std::string> rowTexts(const std::shared_ptr<TableView>& table) {
        std::vector<std::string> texts;
        for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
            const auto path = IndexPath::indexPathForRow(row);
            table->scrollToRowAtIndexPath(path, TableViewScrollPosition::Top, false);
            table->layoutIfNeeded();
            auto cell = table->cellForRowAtIndexPath(path);
            if (auto route = std::dynamic_pointer_cast<VehicleRouteTableViewCell>(cell))
                texts.push_back(route->statusLabel.lock()->text() + " " + route->timeLabel.lock()->text() +
                                " " + route->distanceLabel.lock()->text());
            else if (auto vehicle = std::dynamic_pointer_cast<VehicleTableViewCell>(cell))
                texts.push_back(vehicle->nameLabel.lock()->text());
            else
                texts.push_back(cell ? cell->textLabel()->text() : "?");
        }
        return texts;
    }

    static std::vector<std::string> routeTexts(const nlohmann::json& answer) {
        std::vector<std::string> texts;
        for (const auto& entry : answer["route"])
            texts.push_back(entry["status"].get<std::string>() + " " + entry["timeFrom"].get<std::string>() +
                            " " + entry["distance"].get<std::string>() + " km");
        return texts;
    }

    std::shared_ptr<DetailPageViewController> tab(const std::shared_ptr<VehicleViewController>& page,
                                                  size_t index) {
        const auto& pages = page->pagesContainer()->viewControllers();
        return index < pages.size() ? std::dynamic_pointer_cast<DetailPageViewController>(pages[index])
                                    : nullptr;
    }

    // Taps the tab's item in the tab bar and lets the pages settle.
    void openTab(const std::shared_ptr<VehicleViewController>& page, size_t index) {
        ASSERT_TRUE(kitdriver::tapTabItem(page->pagesTabBar.lock(), index));
        ui.advance(1.0);
        ASSERT_EQ(page->pagesContainer()->currentIndex(), index);
    }

    FleetServiceProcess service;
    UiDriver ui;
    std::string token;
};

TEST_F(AppFlow, aUserWalksThroughTheWholeApp) {
    // First start: the terms, then the login screen.
    ui.useDevice("phone");
    auto delegate = std::make_shared<AppDelegate>();
    ApplicationInfo info;
    info.mainStoryboardName = kMainStoryboardName;
    info.urlScheme = kAppURLScheme;
    ui.launch(delegate, info);
    API::setAPIBaseURLWithString(service.baseURL());
    ui.advance(Window::kPresentationDuration);
    ASSERT_TRUE(ui.top<TermsViewController>());
    ASSERT_TRUE(ui.tap(buttonTitled("I agree")));
    ui.advance(Window::kPresentationDuration);
    auto login = std::dynamic_pointer_cast<LoginViewController>(ui.rootViewController());
    ASSERT_TRUE(login);

    // The demo user signs in and sees the fleet.
    ASSERT_TRUE(ui.typeText(login->loginTextField.lock(), "demo"));
    ASSERT_TRUE(ui.typeText(login->passwordTextField.lock(), "demo"));
    ASSERT_TRUE(ui.tap(login->loginButton.lock()));
    ASSERT_TRUE(ui.runUntil(
        [&] { return std::dynamic_pointer_cast<MainViewController>(ui.rootViewController()) != nullptr; }));
    auto main = std::dynamic_pointer_cast<MainViewController>(ui.rootViewController());
    auto front = std::dynamic_pointer_cast<NavigationController>(main->frontViewController());
    ASSERT_TRUE(front);
    auto list = std::dynamic_pointer_cast<VehiclesTableViewController>(front->viewControllers().front());
    ASSERT_TRUE(list);
    auto listTable = list->itemsTableView.lock();
    const auto fleet = serviceAnswer("/vehicles?limit=20&offset=0")["vehicles"];
    ASSERT_EQ(fleet.size(), 5u);
    ASSERT_TRUE(ui.runUntil([&] { return !list->isLoading() && listTable->numberOfRowsInSection(0) == 5; }));
    ui.runUntilIdle();
    const auto names = rowTexts(listTable);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_NE(names[0].find(fleet[0]["name"].get<std::string>()), std::string::npos) << names[0];

    // The first vehicle's page opens on the Info tab with its live state.
    ASSERT_TRUE(kitdriver::selectRow(listTable, 0));
    ui.advance(NavigationController::kTransitionDuration);
    auto page = std::dynamic_pointer_cast<VehicleViewController>(front->topViewController());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->vehicle()->vehicleId, kVehicleId);
    EXPECT_EQ(page->title(), fleet[0]["name"].get<std::string>());
    auto infoTab = std::dynamic_pointer_cast<InfoDetailViewController>(tab(page, 0));
    ASSERT_TRUE(infoTab);
    ASSERT_TRUE(ui.runUntil([&] { return infoTab->live() != nullptr; }));
    ui.runUntilIdle();
    const auto live = service.live(token, kVehicleId);
    auto infoTable = infoTab->itemsTableView.lock();
    const auto infoRows = rowTexts(infoTable);
    ASSERT_EQ(infoRows.size(), size_t(InfoDetailViewController::kRowCount));
    EXPECT_NE(std::find(infoRows.begin(), infoRows.end(), live["street"].get<std::string>()), infoRows.end());

    // Live: the vehicle's marker where the service says it is.
    openTab(page, 1);
    auto liveTab = std::dynamic_pointer_cast<LiveDetailViewController>(tab(page, 1));
    ASSERT_TRUE(liveTab);
    const auto liveMarkers = kitdriver::annotationCoordinates(liveTab->mapView.lock());
    ASSERT_FALSE(liveMarkers.empty());
    EXPECT_NEAR(liveMarkers.back().latitude, std::stod(live["location"]["lat"].get<std::string>()), 1e-9);
    EXPECT_NEAR(liveMarkers.back().longitude, std::stod(live["location"]["lon"].get<std::string>()), 1e-9);

    // Map: today's track, as far as the service's day has gone.
    openTab(page, 2);
    auto mapTab = std::dynamic_pointer_cast<MapDetailViewController>(tab(page, 2));
    ASSERT_TRUE(mapTab);
    ASSERT_TRUE(mapTab->date());
    const auto today = *mapTab->date();
    ASSERT_TRUE(ui.runUntil([&] { return !mapTab->isLoading() && !appRequests("/map").empty(); }));
    ui.runUntilIdle();
    const auto todaysTrack = dayAnswer("/map", today);
    auto map = mapTab->mapView.lock();
    EXPECT_EQ(map->annotations().empty(), todaysTrack["map"].empty());
    if (todaysTrack["total"].get<int64_t>() >= 2) {
        ASSERT_TRUE(mapTab->polyline());
        EXPECT_EQ(mapTab->polyline()->pointCount(), todaysTrack["map"].size());
    }

    // Route: today's entries.
    openTab(page, 3);
    auto routeTab = std::dynamic_pointer_cast<RouteDetailViewController>(tab(page, 3));
    ASSERT_TRUE(routeTab);
    auto routeTable = routeTab->itemsTableView.lock();
    ASSERT_TRUE(ui.runUntil([&] { return !routeTab->isLoading(); }));
    ui.runUntilIdle();
    EXPECT_EQ(rowTexts(routeTable), routeTexts(dayAnswer("/route", today)));

    // About: the service data, asked for once with the page's first live answer.
    openTab(page, 4);
    auto aboutTab = std::dynamic_pointer_cast<AboutDetailViewController>(tab(page, 4));
    ASSERT_TRUE(aboutTab);
    ASSERT_TRUE(ui.runUntil([&] { return aboutTab->response() && aboutTab->response()->info; }));
    ui.runUntilIdle();
    const auto serviceData = serviceAnswer("/info?vehid=" + std::to_string(kVehicleId))["info"];
    const auto aboutRows = rowTexts(aboutTab->itemsTableView.lock());
    ASSERT_EQ(aboutRows.size(), 6u);
    EXPECT_EQ(aboutRows[0], serviceData["service"]["tech"].get<std::string>());
    EXPECT_EQ(aboutRows[3], serviceData["auto"]["driver"].get<std::string>());
    EXPECT_EQ(appRequests("/info").size(), 1u);

    // A day chosen in the date sheet: the Route tab, now current, and the Map tab show it.
    const auto chosen = busyDay();
    ASSERT_FALSE(chosen.empty());
    openTab(page, 3);
    ASSERT_TRUE(ui.tapBarItem(page->navigationItem()->rightBarButtonItem()));
    ASSERT_TRUE(DatePickerSheet::visibleSheet());
    // Turned with the keys at the window, as a person would, and confirmed with Done.
    ASSERT_TRUE(kitdriver::turnDateSheetTo(chosen));
    ASSERT_TRUE(kitdriver::pressDateSheetDone());
    ASSERT_TRUE(ui.runUntil([&] {
        return !routeTab->isLoading() && !mapTab->isLoading() && appRequests("/route").size() >= 2 &&
               appRequests("/map").size() >= 2;
    }));
    ui.runUntilIdle();
    const auto chosenRoute = routeTexts(dayAnswer("/route", chosen));
    EXPECT_EQ(rowTexts(routeTable), chosenRoute);
    EXPECT_GE(chosenRoute.size(), 2u);
    ASSERT_TRUE(mapTab->polyline());
    EXPECT_EQ(mapTab->polyline()->pointCount(), dayAnswer("/map", chosen)["map"].size());
    EXPECT_EQ(appRequests("/route").back().query.at("date"), chosen);
    EXPECT_EQ(appRequests("/map").back().query.at("date"), chosen);

    // Back to the list, and the logout from the menu.
    ASSERT_TRUE(ui.tapBarItem(page->navigationItem()->leftBarButtonItem()));
    ui.advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(front->topViewController(), list);
    page.reset();
    ASSERT_TRUE(ui.tapBarItem(list->navigationItem()->leftBarButtonItem()));
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    auto menu = std::dynamic_pointer_cast<MenuViewController>(main->rearViewController());
    ASSERT_TRUE(menu);
    auto menuTable = firstTable(menu->view());
    ASSERT_TRUE(menuTable);
    ASSERT_TRUE(ui.tap(menuTable->cellForRowAtIndexPath({0, 3})));
    ASSERT_TRUE(ui.tapAlertButton("Log out"));
    EXPECT_FALSE(API::isLogged());
    EXPECT_TRUE(std::dynamic_pointer_cast<LoginViewController>(ui.rootViewController()));
    ASSERT_TRUE(ui.runUntil([&] { return !appRequests("/logout").empty(); }));
    // No request of the walk failed: no message was shown.
    EXPECT_TRUE(ui.toasts().empty()) << ui.toasts().front().text;
}

} // namespace
