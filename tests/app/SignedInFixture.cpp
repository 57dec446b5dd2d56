/*
 * Gives each signed-in test a fresh local fleet service of kFleetSize vehicles and the helpers
 * that reach into the signed-in screens and steer that service. The screen look-ups start from
 * main() and follow its front or rear controller down to the root of a navigation stack. The
 * service helpers add faults that hold or replace answers and read its journal of answered
 * requests. vehiclesBody and vehiclesBodyOf build answer bodies from the service's own fleet, so a
 * test can hand them back through answerNextWith.
 */
#include "tests/app/SignedInFixture.h"

#include "app/screens/LoadingCell.h"
#include "app/screens/MenuViewController.h"
#include "fleet-service/FleetAnswers.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"

using namespace platform;

void SignedInTest::SetUp() {
    AppTest::SetUp();
    // The running service's settings are copied so the replacement keeps all of them but the
    // vehicle count.
    fleet::FleetSettings settings = service->settings();
    settings.vehicleCount = kFleetSize;
    // The old server is stopped before the replacement is made and started.
    service->stop();
    service = std::make_unique<fleet::FleetServer>(settings);
    std::string error;
    ASSERT_TRUE(service->start(error)) << error;
}

void SignedInTest::signInOn(const std::string& device) {
    // The launch and sign-in steps run in this order, and main() must exist afterwards.
    markStartedBefore();
    launchPastTheWait(device);
    signIn();
    ASSERT_TRUE(main());
}

std::shared_ptr<VehiclesTableViewController> SignedInTest::list() const {
    auto container = main();
    if (!container)
        return nullptr;
    // Which half holds the list depends on the device: the rear controller on a tablet, the front
    // one on a phone.
    auto holder =
        Device::current().isPad() ? container->rearViewController() : container->frontViewController();
    auto navigation = std::dynamic_pointer_cast<NavigationController>(holder);
    // Returns null when the holder is not a navigation stack or the stack is empty.
    if (!navigation || navigation->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<VehiclesTableViewController>(navigation->viewControllers().front());
}

std::shared_ptr<TableView> SignedInTest::listTable() const {
    auto screen = list();
    return screen ? screen->itemsTableView.lock() : nullptr;
}

void SignedInTest::chooseMenuItem(long row) {
    // The reveal is opened unanimated and the loop run until idle, so the menu is in place before
    // its table is searched.
    main()->revealToggleAnimated(false);
    ui.runUntilIdle();
    auto menu = std::dynamic_pointer_cast<MenuViewController>(main()->rearViewController());
    ASSERT_TRUE(menu);
    std::shared_ptr<TableView> table;
    // The last TableView among the menu's subviews is kept if there are several.
    for (const auto& view : menu->view()->subviews())
        if (auto found = std::dynamic_pointer_cast<TableView>(view))
            table = found;
    ASSERT_TRUE(table);
    // The row is taken from section 0.
    ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, row})));
    ui.advance(1.0);
}

std::vector<fleet::JournalEntry> SignedInTest::requestsFor(const std::string& path) const {
    std::vector<fleet::JournalEntry> found;
    for (auto& entry : service->journal().entries())
        if (entry.path == path)
            found.push_back(entry);
    return found;
}

std::vector<std::string> SignedInTest::vehicleOffsets() const {
    std::vector<std::string> offsets;
    for (const auto& entry : requestsFor("/vehicles")) {
        // Every "/vehicles" request is also checked to carry limit 20; a missing limit compares as
        // an empty string and fails.
        EXPECT_EQ(entry.query.count("limit") ? entry.query.at("limit") : "", "20");
        // For example, a request with offset=20 gives "20", and one without an offset gives
        // "none".
        offsets.push_back(entry.query.count("offset") ? entry.query.at("offset") : "none");
    }
    return offsets;
}

void SignedInTest::holdAnswers(const std::string& path) {
    fleet::Fault fault;
    fault.path = path;
    // 60000 ms holds each answer for a minute unless it is released first.
    fault.delayMs = 60000;
    fault.times = 0;
    service->faults().add(fault);
}

void SignedInTest::waitForHeldAnswers(int count) {
    // The count must match exactly, so holding more answers than asked also fails the wait.
    ASSERT_TRUE(ui.runUntil([&] { return service->faults().waiting() == count; }));
}

void SignedInTest::releaseAnswers() {
    service->faults().clear();
    // The outcome of this wait is not checked.
    ui.runUntil([&] { return service->faults().waiting() == 0; });
}

void SignedInTest::answerNextWith(const std::string& path, const std::string& body, bool held) {
    fleet::Fault fault;
    fault.path = path;
    fault.body = body;
    // A held replacement is also delayed by the minute, so its body comes only after release.
    if (held)
        fault.delayMs = 60000;
    service->faults().add(fault);
}

std::string SignedInTest::vehiclesBody(size_t first, size_t count, int64_t total) const {
    std::vector<const fleet::FleetVehicle*> page;
    const auto& vehicles = service->fleet().vehicles();
    // The slice is cut short at the fleet's end: first 40 and count 10 with 45 vehicles gives
    // places 40 to 44, five vehicles, while total is passed on as given.
    for (size_t i = first; i < first + count && i < vehicles.size(); ++i)
        page.push_back(&vehicles[i]);
    return fleet::FleetAnswers::vehicles(page, total);
}

std::string SignedInTest::vehiclesBodyOf(const std::vector<size_t>& places, int64_t total) const {
    std::vector<const fleet::FleetVehicle*> page;
    const auto& vehicles = service->fleet().vehicles();
    for (const size_t place : places)
        if (place < vehicles.size())
            page.push_back(&vehicles[place]);
    return fleet::FleetAnswers::vehicles(page, total);
}

void SignedInTest::coverAndUncover(const std::shared_ptr<NavigationController>& navigation) {
    ASSERT_TRUE(navigation);
    // The pushed screen is a plain ViewController, pushed and popped without animation, with the
    // loop run until idle after each step.
    navigation->pushViewController(std::make_shared<ViewController>(), false);
    ui.runUntilIdle();
    navigation->popViewControllerAnimated(false);
    ui.runUntilIdle();
    // What coming into view again sent is in the journal.
    ASSERT_TRUE(ui.runUntilAnswered());
}

std::shared_ptr<ActivityIndicatorView> SignedInTest::indicatorOf(const std::shared_ptr<TableViewCell>& cell) {
    // A null cell gives null; otherwise the indicator is looked up by its tag in the cell's
    // content view.
    return cell ? std::dynamic_pointer_cast<ActivityIndicatorView>(
                      cell->contentView()->viewWithTag(LoadingCell::kActivityIndicatorTag))
                : nullptr;
}

bool SignedInTest::showsLoadingRow(const std::shared_ptr<TableView>& table) {
    // A null table or one with no visible cells counts as not loading.
    if (!table || table->visibleCells().empty())
        return false;
    auto last = table->visibleCells().back();
    auto indicator = indicatorOf(last);
    // The last visible cell needs both the loading identifier and an indicator that is animating.
    return last->reuseIdentifier() == LoadingCell::kIdentifier && indicator && indicator->isAnimating();
}
