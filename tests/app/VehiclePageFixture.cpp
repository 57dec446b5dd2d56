/*
 * Opens a vehicle page the way a signed-in phone user would, and records what it posts. SetUp
 * registers the app's storyboard with a plain PageViewController under the list's identifier,
 * records each live notification, signs in and keeps the front navigation controller. The helpers
 * push, cover and pop pages on that controller, and they add or clear faults on the local fleet
 * service to hold back or fail "/live" answers. Opened pages are kept only as weak pointers, so
 * TearDown can pop back to the root and fail the test if any page is never released.
 */
#include "tests/app/VehiclePageFixture.h"

#include "app/screens/MainViewController.h"
#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/VehicleNotifications.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Numbers.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/ui/Storyboard.h"
#include "tests/support/KitDriver.h"

#include <algorithm>

using namespace platform;

void VehiclePageTest::SetUp() {
    AppTest::SetUp();
    // The app's scenes, with a plain screen as the vehicle list in front.
    Storyboard::registerStoryboard(kMainStoryboardName, [](Storyboard& storyboard) {
        defineMainStoryboard(storyboard);
        storyboard.addScene<PageViewController>("VehiclesVC");
    });
    // The observer is keyed on m_recorder, an int used only for its identity, so TearDown can
    // remove exactly this observer. The lambda captures this, so the removal must happen before
    // the fixture is destroyed.
    NotificationCenter::defaultCenter().addObserver(
        m_recorder, kVelmoroNotificationLive,
        [this](const Notification& notification) { liveNotifications.push_back(notification.object); });
    markStartedBefore();
    launchPastTheWait("phone");
    signIn();
    auto main = root<MainViewController>();
    ASSERT_TRUE(main);
    // Every push and pop done by openPage, coverPage, uncoverPage and closePage goes through this
    // controller.
    front = std::dynamic_pointer_cast<NavigationController>(main->frontViewController());
    ASSERT_TRUE(front);
}

void VehiclePageTest::TearDown() {
    // Every page opened goes, and none is left to poll in a later test.
    service->faults().clear();
    // Popping to the root drops the navigation stack's references to the pages. After that, only
    // work still pending, such as a running request's completion, can keep a page alive in the
    // loop below.
    if (front && front->viewControllers().size() > 1)
        front->popToRootViewControllerAnimated(false);
    // A weak pointer that has not expired when runUntil gives up fails the test here, rather than
    // leaving a page polling during the next test.
    for (const auto& page : m_opened)
        EXPECT_TRUE(ui.runUntil([&] { return page.expired(); })) << "a vehicle page was never released";
    // This removal comes before the kit state and the base fixture are reset, so the recording
    // lambda cannot run against a fixture that is being torn down.
    NotificationCenter::defaultCenter().removeObserver(m_recorder.get());
    kitdriver::resetKitState();
    AppTest::TearDown();
}

// Copies only the id, name, registration, map line colour and icon from the demo fleet into a
// fresh Vehicle. An id the fleet does not know gives null, and openPage passes that null on to
// setVehicle unchanged.
std::shared_ptr<Vehicle> VehiclePageTest::fleetVehicle(int64_t vehicleId) const {
    const auto* demo = service->fleet().vehicle(vehicleId);
    if (!demo)
        return nullptr;
    auto vehicle = std::make_shared<Vehicle>();
    vehicle->vehicleId = demo->vehicleId;
    vehicle->name = demo->name;
    vehicle->registration = demo->registration;
    vehicle->mapLineColor = demo->mapLineColor;
    vehicle->icon = demo->icon;
    return vehicle;
}

// Returns null without pushing anything if the storyboard or its "VehicleVC" scene cannot be made.
// The page is added to m_opened before the push so TearDown checks its release. runUntilIdle lets
// the page appear, so its first "/live" request has already been logged when this returns.
std::shared_ptr<VehicleViewController> VehiclePageTest::openPage(int64_t vehicleId) {
    auto storyboard = Storyboard::storyboardWithName(kMainStoryboardName);
    auto page = storyboard ? storyboard->instantiate<VehicleViewController>("VehicleVC") : nullptr;
    if (!page)
        return nullptr;
    page->setVehicle(fleetVehicle(vehicleId));
    m_opened.push_back(page);
    front->pushViewController(page, false);
    ui.runUntilIdle();
    return page;
}

// A new BaseViewController pushed on top makes the page disappear without popping it. uncoverPage
// runs the same pop as closePage; the two differ only in what is on top of the stack when they are
// called.
void VehiclePageTest::coverPage() {
    front->pushViewController(std::make_shared<BaseViewController>(), false);
    ui.runUntilIdle();
}

void VehiclePageTest::uncoverPage() {
    front->popViewControllerAnimated(false);
    ui.runUntilIdle();
}

void VehiclePageTest::closePage() {
    front->popViewControllerAnimated(false);
    ui.runUntilIdle();
}

size_t VehiclePageTest::liveRequestsSent() const {
    // Only log lines exactly equal to "REQUEST: " plus the base URL and kLivePath are counted.
    // Requests whose answers are later held, failed or dropped are therefore counted too.
    const std::string line = "REQUEST: " + service->baseURL() + VehicleViewController::kLivePath;
    const auto lines = ui.logLines();
    return size_t(std::count(lines.begin(), lines.end(), line));
}

::testing::AssertionResult VehiclePageTest::waitForLiveNotifications(size_t count) {
    // runUntil stops once at least count notifications have arrived. The size check that follows
    // also fails on overshoot, and the message gives the actual number.
    if (ui.runUntil([&] { return liveNotifications.size() >= count; }) && liveNotifications.size() == count)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << liveNotifications.size() << " live notifications, expected " << count;
}

::testing::AssertionResult
VehiclePageTest::waitUntilIdle(const std::shared_ptr<VehicleViewController>& page) {
    if (ui.runUntil([&] { return !page->isLoading(); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the page's request did not end";
}

void VehiclePageTest::holdNextLiveAnswer() {
    fleet::Fault fault;
    fault.path = VehicleViewController::kLivePath;
    // The answer is delayed by 120000 ms, longer than any clock advance the tests make. In
    // practice it waits until releaseHeldAnswers clears the faults.
    fault.delayMs = 120000;
    service->faults().add(fault);
}

void VehiclePageTest::failNextLiveAnswer(int status) {
    fleet::Fault fault;
    fault.path = VehicleViewController::kLivePath;
    fault.status = status;
    service->faults().add(fault);
}

// Clearing all faults releases any held answer and also drops pending failures that have not been
// used yet.
void VehiclePageTest::releaseHeldAnswers() {
    service->faults().clear();
}

int VehiclePageTest::heldLiveAnswers() const {
    // Tests poll this count to learn that a request has reached the service and is being held.
    return service->faults().waiting();
}

std::vector<std::shared_ptr<DetailPageViewController>>
VehiclePageTest::tabs(const VehicleViewController& page) const {
    std::vector<std::shared_ptr<DetailPageViewController>> result;
    // A page without a container gives an empty vector. A child that is not a
    // DetailPageViewController becomes a null entry, so indexes still match the container's order.
    if (auto container = page.pagesContainer())
        for (const auto& controller : container->viewControllers())
            result.push_back(std::dynamic_pointer_cast<DetailPageViewController>(controller));
    return result;
}

// Builds a vehicle that is not in the demo fleet. The name and registration come from the id; for
// example, id 7 gives "Van 7" and "ZG-7".
std::shared_ptr<Vehicle> makeVehicle(int64_t vehicleId, const std::string& icon,
                                     const std::string& mapLineColor) {
    auto vehicle = std::make_shared<Vehicle>();
    vehicle->vehicleId = vehicleId;
    vehicle->name = "Van " + std::to_string(vehicleId);
    vehicle->registration = "ZG-" + std::to_string(vehicleId);
    vehicle->icon = icon;
    vehicle->mapLineColor = mapLineColor;
    return vehicle;
}

// The coordinates are stored as text through numberToText. The vehicle uses makeVehicle's default
// map line colour, with the given icon.
std::shared_ptr<Live> makeLive(int64_t vehicleId, double latitude, double longitude,
                               const std::string& icon) {
    auto live = std::make_shared<Live>();
    live->vehicles = makeVehicle(vehicleId, icon);
    live->datetime = "2026-12-14 10:15:00";
    live->street = "Harbour Street 4";
    live->speed = "57";
    live->direction = "270";
    live->location = std::make_shared<Location>();
    live->location->lat = numberToText(latitude);
    live->location->lon = numberToText(longitude);
    return live;
}
