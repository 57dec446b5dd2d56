// The tour of the app: drives Velmoro through its screens as a user would, against the fleet
// service running in this process, and writes one picture per step. At the end the widget's
// tour runs on the same data root and service. Screens not built yet are skipped with a line.
//   velmoro-tour --out DIR [--device NAME]
#include "app/AppDelegate.h"
#include "app/screens/LoginViewController.h"
#include "app/screens/MainViewController.h"
#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/VehicleViewController.h"
#include "fleet-service/Calendar.h"
#include "fleet-service/FleetServer.h"
#include "platform/display/SnapshotWriter.h"
#include "platform/display/TileSources.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/kit/RevealViewController.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/net/RequestsInFlight.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "service/API.h"
#include "tests/display/TourShots.h"
#include "tests/support/KitDriver.h"
#include "tests/support/UiDriver.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

using namespace platform;

namespace {

constexpr auto kLoadLimit = std::chrono::seconds(10);

class AppTour {
public:
    AppTour(const std::filesystem::path& out, std::string device)
        : m_out(out), m_shots(out, 1), m_device(std::move(device)) {}

    int run(const std::string& widgetTour);

private:
    Window& window() { return *ui.window(); }
    // Writes the step's picture; a spinner still turning in it fails the step, as the picture
    // then shows the screen before its load ended.
    bool shoot(const std::string& name);
    // A spinner on screen that turns, or nothing.
    std::shared_ptr<ActivityIndicatorView> turningSpinner() const;
    // Waits until every request of the app has its answer and no spinner on screen turns, then
    // lets things settle.
    void waitForLoads();
    // Whether the map on screen draws the service's track of the vehicle's day; the step fails
    // when it does not.
    void checkMapShowsDay(const std::string& step, int64_t vehicleId, const std::string& day);
    std::shared_ptr<BarButtonItem> barItemWithImage(const std::string& imageName) const;
    std::shared_ptr<Button> buttonTitled(const std::string& title) const;
    // The visible table whose rows show the text, and the row.
    std::pair<std::shared_ptr<TableView>, long> rowWithText(const std::string& text) const;
    bool openRowWithText(const std::string& step, const std::string& text);

    bool terms();
    bool login();
    bool vehicleList();
    void vehiclePage();
    void liveCallout();
    void pastDay(const std::shared_ptr<TabBar>& tabBar, std::optional<int64_t> vehicleId);
    void menuPages();
    void chooser();
    bool runWidgetTour(const std::string& program);
    int m_written() const { return m_shots.written(); }

    UiDriver ui;
    std::filesystem::path m_out;
    bool m_widgetShots = false;
    TourShots m_shots;
    std::string m_device;
    std::unique_ptr<fleet::FleetServer> m_service;
    std::shared_ptr<AppDelegate> m_delegate;
};

bool AppTour::shoot(const std::string& name) {
    const bool written = m_shots.shoot(ui, window(), name);
    if (turningSpinner())
        m_shots.fail(name, "a spinner still turns in the picture");
    return written;
}

std::shared_ptr<ActivityIndicatorView> AppTour::turningSpinner() const {
    for (const auto& spinner : ui.visibleViews<ActivityIndicatorView>())
        if (spinner->isAnimating())
            return spinner;
    return nullptr;
}

void AppTour::waitForLoads() {
    // The app does not switch the network indicator on: what counts is the requests themselves,
    // until their answers have been handled, and the spinners of the screen (a loading row, a
    // tab's own), which a screen may keep turning past its answer.
    auto busy = [&] {
        return RequestsInFlight::count() > 0 || HTTPRequestOperation::operationsInFlight() > 0 ||
               turningSpinner() != nullptr;
    };
    // A table builds its loading row, which starts the request, only once it is laid out on screen.
    TourShots::settle(ui, window());
    ui.runUntil([&] { return !busy(); }, kLoadLimit);
    TourShots::settle(ui, window());
}

std::shared_ptr<BarButtonItem> AppTour::barItemWithImage(const std::string& imageName) const {
    for (const auto& bar : ui.visibleViews<NavigationBar>()) {
        auto top = bar->topItem();
        if (!top)
            continue;
        auto items = top->leftBarButtonItems();
        items.insert(items.end(), top->rightBarButtonItems().begin(), top->rightBarButtonItems().end());
        for (const auto& item : items)
            if (item->image() && item->image()->name() == imageName)
                return item;
    }
    return nullptr;
}

std::shared_ptr<Button> AppTour::buttonTitled(const std::string& title) const {
    for (const auto& button : ui.visibleViews<Button>())
        if (button->currentTitle() == title)
            return button;
    return nullptr;
}

std::pair<std::shared_ptr<TableView>, long> AppTour::rowWithText(const std::string& text) const {
    for (const auto& table : ui.visibleViews<TableView>()) {
        const auto rows = table->indexPathsForVisibleRows();
        const auto texts = kitdriver::visibleRowTexts(table);
        for (size_t i = 0; i < texts.size() && i < rows.size(); ++i)
            if (texts[i] == text)
                return {table, rows[i].row};
    }
    return {nullptr, -1};
}

bool AppTour::openRowWithText(const std::string& step, const std::string& text) {
    auto [table, row] = rowWithText(text);
    if (!table) {
        m_shots.skip(step, "no row \"" + text + "\" on screen");
        return false;
    }
    // A menu row does its work and lets go of its selection at once: what counts is the screen.
    const std::string before = visibleScreenName(window());
    kitdriver::selectRow(table, row);
    waitForLoads();
    if (visibleScreenName(window()) == before) {
        m_shots.fail(step, "the row \"" + text + "\" led nowhere");
        return false;
    }
    return true;
}

bool AppTour::terms() {
    ui.useDevice(m_device);
    m_delegate = std::make_shared<AppDelegate>();
    ApplicationInfo info;
    info.mainStoryboardName = kMainStoryboardName;
    info.urlScheme = kAppURLScheme;
    ui.launch(m_delegate, info);
    API::setAPIBaseURLWithString(m_service->baseURL());
    TourShots::settle(ui, window());
    if (!buttonTitled("I agree")) {
        m_shots.fail("terms", "the terms are not on screen");
        return false;
    }
    return shoot("terms");
}

bool AppTour::login() {
    if (!ui.tap(buttonTitled("I agree"))) {
        m_shots.fail("login", "\"I agree\" took no tap");
        return false;
    }
    TourShots::settle(ui, window());
    auto screen = ui.top<LoginViewController>();
    if (!screen) {
        m_shots.fail("login", "the login screen did not come");
        return false;
    }
    shoot("login");
    auto user = screen->loginTextField.lock();
    auto password = screen->passwordTextField.lock();
    if (!user || !password || !ui.typeText(user, fleet::FleetSettings::kDefaultUserName) ||
        !ui.typeText(password, fleet::FleetSettings::kDefaultPassword)) {
        m_shots.fail("login", "the fields took no typing");
        return false;
    }
    shoot("login-typed");
    if (!ui.tap(screen->loginButton.lock())) {
        m_shots.fail("login", "the sign-in button took no tap");
        return false;
    }
    if (!ui.runUntil(
            [&] { return std::dynamic_pointer_cast<MainViewController>(ui.rootViewController()) != nullptr; },
            kLoadLimit)) {
        m_shots.fail("login", "the demo user was not signed in");
        return false;
    }
    return true;
}

bool AppTour::vehicleList() {
    waitForLoads();
    if (ui.visibleViews<TableView>().empty()) {
        m_shots.skip("vehicle list", "no list on screen");
        shoot("main");
        return false;
    }
    return shoot("vehicle-list");
}

void AppTour::vehiclePage() {
    std::shared_ptr<TableView> list;
    for (const auto& table : ui.visibleViews<TableView>())
        if (table->numberOfRowsInSection(0) > 0)
            list = table;
    if (!list || !kitdriver::selectRow(list, 0)) {
        m_shots.skip("vehicle page", "no vehicle row to open");
        return;
    }
    waitForLoads();
    auto navigation = ui.topNavigationController();
    auto page = navigation ? std::dynamic_pointer_cast<VehicleViewController>(navigation->topViewController())
                           : nullptr;
    if (!page) {
        m_shots.skip("vehicle page", "the vehicle page is not on top");
        return;
    }
    auto storyboard = Storyboard::storyboardWithName(kMainStoryboardName);
    auto tabBar = page->pagesTabBar.lock();
    for (size_t i = 0; i < VehicleViewController::kTabs.size(); ++i) {
        const std::string identifier = VehicleViewController::kTabs[i].identifier;
        const std::string name = identifier.substr(0, identifier.find("DetailVC"));
        std::string step = "vehicle-" + name;
        for (auto& c : step)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!storyboard || !storyboard->hasScene(identifier)) {
            m_shots.skip(step, "the " + name + " tab is not built yet");
            continue;
        }
        if (!tabBar || i >= tabBar->items().size() || !kitdriver::tapTabItem(tabBar, i)) {
            m_shots.fail(step, "the tab bar took no tap on item " + std::to_string(i));
            continue;
        }
        waitForLoads();
        // The live state comes every 15 seconds: a few answers draw the trail.
        if (name == "Live")
            for (int poll = 0; poll < 3; ++poll) {
                ui.advance(VehicleViewController::kLivePollSeconds);
                waitForLoads();
            }
        shoot(step);
        if (name == "Live")
            liveCallout();
    }

    if (auto date = barItemWithImage(VehicleViewController::kDateImageName); date && ui.tapBarItem(date)) {
        TourShots::settle(ui, window());
        if (DatePickerSheet::visibleSheet()) {
            pastDay(tabBar, page->vehicle() ? std::optional(page->vehicle()->vehicleId) : std::nullopt);
        } else {
            m_shots.fail("date sheet", "no sheet came");
        }
    } else {
        m_shots.skip("date sheet", "no date button on the vehicle page");
    }

    if (Device::current().isPad())
        return;
    if (!ui.tapBackButton() && !(barItemWithImage("NavBack") && ui.tapBarItem(barItemWithImage("NavBack")))) {
        m_shots.fail("vehicle page", "no way back to the list");
        return;
    }
    TourShots::settle(ui, window());
}

// The sheet turned to a day three days back, as a user turns it, and that day's Map and Route.
void AppTour::pastDay(const std::shared_ptr<TabBar>& tabBar, std::optional<int64_t> vehicleId) {
    const std::string day = DateFormatter(VehicleViewController::kDayFormat)
                                .stringFromDate(Date::now().dateByAddingTimeInterval(-3 * 86400.0));
    if (!kitdriver::turnDateSheetTo(day)) {
        m_shots.fail("date sheet", "the picker did not turn to " + day);
        kitdriver::pressDateSheetCancel();
        return;
    }
    TourShots::settle(ui, window());
    shoot("date-sheet");
    // The day's map comes a second after its route, as from a busy service: its picture must
    // wait for it rather than show the day before with a turning spinner.
    fleet::Fault late;
    late.path = "/map";
    late.delayMs = 1000;
    m_service->faults().add(late);
    kitdriver::pressDateSheetDone();
    waitForLoads();
    struct Tab {
        size_t index;
        const char* step;
    };
    for (const Tab& tab : {Tab{2, "vehicle-map-past-day"}, Tab{3, "vehicle-route-past-day"}}) {
        if (!tabBar || !kitdriver::tapTabItem(tabBar, tab.index)) {
            m_shots.fail(tab.step, "the tab bar took no tap");
            continue;
        }
        waitForLoads();
        shoot(tab.step);
        if (tab.index == 2 && vehicleId)
            checkMapShowsDay(tab.step, *vehicleId, day);
    }
}

void AppTour::checkMapShowsDay(const std::string& step, int64_t vehicleId, const std::string& day) {
    const auto* vehicle = m_service->fleet().vehicle(vehicleId);
    const auto calendarDay = fleet::CalendarDay::parse(day);
    if (!vehicle || !calendarDay) {
        m_shots.fail(step, "the service has no vehicle " + std::to_string(vehicleId) + " or day " + day);
        return;
    }
    const auto track = m_service->fleet().track(*vehicle, *calendarDay, m_service->clock().now());
    std::shared_ptr<Polyline> line;
    for (const auto& map : ui.visibleViews<MapView>())
        for (const auto& overlay : map->overlays())
            if (auto polyline = std::dynamic_pointer_cast<Polyline>(overlay))
                line = polyline;
    // The map draws a line from two points on; the service gives coordinates to six decimals.
    const size_t drawn = line ? line->pointCount() : 0;
    bool same = drawn == (track.size() >= 2 ? track.size() : 0);
    for (size_t i = 0; same && i < drawn; ++i)
        same = std::abs(line->coordinates()[i].latitude - track[i].latitude) < 1e-6 &&
               std::abs(line->coordinates()[i].longitude - track[i].longitude) < 1e-6;
    if (!same)
        m_shots.fail(step, "the map does not draw the track of " + day + ": " + std::to_string(drawn) +
                               " points drawn, " + std::to_string(track.size()) + " in the service's track");
}

// A tap on the vehicle's marker: its callout tells the time and the street of the position.
void AppTour::liveCallout() {
    const auto maps = ui.visibleViews<MapView>();
    auto map = maps.empty() ? nullptr : maps.front();
    auto marker =
        map && !map->annotations().empty() ? map->viewForAnnotation(map->annotations().back()) : nullptr;
    if (!marker) {
        m_shots.skip("live callout", "no marker on the Live tab");
        return;
    }
    if (!kitdriver::tapView(marker, {marker->bounds().midX(), marker->bounds().midY()}) ||
        !map->calloutView()) {
        m_shots.fail("live callout", "a tap on the marker showed no callout");
        return;
    }
    shoot("vehicle-live-callout");
    // The next tab starts without it.
    map->deselectAnnotation(map->annotations().back(), false);
}

void AppTour::menuPages() {
    const bool pad = Device::current().isPad();
    if (!pad) {
        auto menu = barItemWithImage("NavMenu");
        if (!menu || !ui.tapBarItem(menu)) {
            m_shots.skip("menu", "no menu button on screen");
            return;
        }
        TourShots::settle(ui, window());
        shoot("menu");
    }
    struct Page {
        const char* step;
        const char* row;
        const char* button;
    };
    for (const Page& page : {Page{"account", "Account", "BtnAccount"}, Page{"about", "About", "BtnAbout"}}) {
        bool opened = false;
        if (pad) {
            auto item = barItemWithImage(page.button);
            opened = item && ui.tapBarItem(item);
            if (!opened)
                m_shots.skip(page.step, std::string("no ") + page.button + " button on screen");
            waitForLoads();
        } else {
            opened = openRowWithText(page.step, page.row);
        }
        if (opened)
            shoot(page.step);
        if (pad) {
            // The page is a form sheet over the list: it goes with its back or cancel button.
            if (!ui.tapBackButton())
                if (auto top = ui.topViewController(); top && top->presentingViewController())
                    top->dismissViewControllerAnimated(false, nullptr);
            TourShots::settle(ui, window());
        } else if (auto menu = barItemWithImage("NavMenu"); menu && ui.tapBarItem(menu)) {
            TourShots::settle(ui, window());
        }
    }
}

void AppTour::chooser() {
    if (auto storyboard = Storyboard::storyboardWithName(kMainStoryboardName);
        !storyboard || !storyboard->hasScene(kChooseSceneIdentifier)) {
        m_shots.skip("chooser", "the vehicle chooser is not built yet");
        return;
    }
    // What the widget's "Choose a vehicle" does: a URL of the app's scheme.
    ui.openURL("velmorocom://vehicles");
    waitForLoads();
    shoot("chooser");
    std::shared_ptr<TableView> list;
    for (const auto& table : ui.visibleViews<TableView>())
        if (table->numberOfRowsInSection(0) > 0)
            list = table;
    if (!list || !kitdriver::selectRow(list, 0)) {
        m_shots.fail("chooser", "no vehicle to choose");
        return;
    }
    waitForLoads();
}

int AppTour::run(const std::string& widgetTour) {
    NetworkReachabilityManager::sharedManager().overrideStatus(
        NetworkReachabilityManager::Status::ReachableViaWiFi);
    fleet::FleetSettings settings;
    settings.port = 0;
    settings.logRequests = false;
    m_service = std::make_unique<fleet::FleetServer>(settings);
    std::string error;
    if (!m_service->start(error)) {
        std::cerr << "tour: the fleet service did not start: " << error << std::endl;
        return 1;
    }
    std::cout << "tour: fleet service at " << m_service->baseURL() << ", device " << m_device << std::endl;
    // The maps show the service's tiles of the demo city, as the run command has them.
    TileSources::current().setTemplate(MapType::Standard, m_service->baseURL() + "/tiles/{z}/{x}/{y}.png");
    TileSources::current().setTemplate(MapType::Satellite,
                                       m_service->baseURL() + "/tiles/satellite/{z}/{x}/{y}.png");

    if (terms() && login()) {
        if (vehicleList())
            vehiclePage();
        menuPages();
        chooser();
    }
    ui.runUntilIdle();

    if (!widgetTour.empty() && !runWidgetTour(widgetTour))
        m_shots.fail("widget", "the widget's tour did not end well");
    m_service->stop();
    std::cout << "tour: the app wrote " << m_written() << " pictures in " << m_out.string() << std::endl;
    return m_shots.failures() == 0 ? 0 : 1;
}

bool AppTour::runWidgetTour(const std::string& program) {
    std::vector<std::string> arguments = {program,
                                          "--out",
                                          m_out.string(),
                                          "--service",
                                          m_service->baseURL(),
                                          "--first",
                                          std::to_string(m_shots.nextNumber()),
                                          "--device",
                                          m_device};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The service answers from its own threads while this thread waits.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        m_widgetShots = true;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "tour";
    std::string device = "phone";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (argument == "--device" && i + 1 < argc) {
            device = argv[++i];
        } else {
            std::cerr << "usage: velmoro-tour --out DIR [--device NAME]" << std::endl;
            return 2;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(out, error);
    if (error) {
        std::cerr << "tour: " << out.string() << ": " << error.message() << std::endl;
        return 1;
    }
    if (prepareTourProcess().empty())
        return 1;
    UserDefaults::setStandardDomain("velmoro");
    registerMainStoryboard();
#ifdef GLANCER_TOUR_EXECUTABLE
    const std::string widgetTour = GLANCER_TOUR_EXECUTABLE;
#else
    const std::string widgetTour;
#endif
    AppTour tour(out, device);
    return tour.run(widgetTour);
}
