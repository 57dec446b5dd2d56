// The vehicle chooser: it pages like the vehicle list, names vehicles without their registration,
// and only reports Cancel and the pick to its delegate, which stores the widget's vehicle.
#include "tests/app/SignedInFixture.h"

#include "app/screens/ChooseVehicleTableViewController.h"
#include "app/screens/LoadingCell.h"
#include "app/screens/VehicleTableViewCell.h"
#include "app/storyboard/MainStoryboard.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "service/API.h"

#include <set>

using namespace platform;

namespace {

// Records what the chooser reports.
class RecordingDelegate : public ChooseVehicleTableViewControllerDelegate {
public:
    // Records each cancel as "cancel" and keeps the chooser that reported it, so a test can check
    // that the reporter is the presented chooser itself. The method names are spelled exactly as
    // the delegate interface declares them, so the overrides match.
    void chooseVehocleTableViewContollerDidCancel(
        const std::shared_ptr<ChooseVehicleTableViewController>& chooser) override {
        calls.push_back("cancel");
        reporter = chooser;
    }
    void chooseVehocleTableViewContoller(const std::shared_ptr<ChooseVehicleTableViewController>& chooser,
                                         const std::shared_ptr<Vehicle>& vehicle) override {
        // A null vehicle is recorded as "chose 0" rather than dereferenced, so even a pick without
        // a vehicle still leaves one entry.
        calls.push_back("chose " + std::to_string(vehicle ? vehicle->vehicleId : 0));
        reporter = chooser;
    }

    // Entries are kept in the order the chooser reported them. Tests compare the whole vector, so
    // both the order and the number of reports are checked.
    std::vector<std::string> calls;
    // Holds the last chooser that reported. Because it is a shared_ptr, it also keeps that chooser
    // alive for as long as the delegate lives.
    std::shared_ptr<ChooseVehicleTableViewController> reporter;
};

class Chooser : public SignedInTest {
protected:
    // Scans the window's presented controllers and returns the first chooser among them, or null
    // if there is none. Tests use this to tell whether a chooser is still on screen.
    std::shared_ptr<ChooseVehicleTableViewController> presentedChooser() const {
        for (const auto& presented : ui.presentedViewControllers())
            if (auto chooser = std::dynamic_pointer_cast<ChooseVehicleTableViewController>(presented))
                return chooser;
        return nullptr;
    }

    // The chooser of the scene "ChooseVC", presented over the main container by the test.
    std::shared_ptr<ChooseVehicleTableViewController> presentOwnChooser() {
        // The chooser is presented without animation, and the clock is then advanced by one
        // presentation duration so it is fully up before it is returned. EXPECT_TRUE is used
        // instead of ASSERT_TRUE because gtest's ASSERT macros can only return from void
        // functions.
        auto chooser =
            main()->storyboard()->instantiate<ChooseVehicleTableViewController>(kChooseSceneIdentifier);
        EXPECT_TRUE(chooser);
        if (chooser) {
            main()->presentViewController(chooser, false);
            ui.advance(Window::kPresentationDuration);
        }
        return chooser;
    }

    static std::shared_ptr<TableView>
    tableOf(const std::shared_ptr<ChooseVehicleTableViewController>& chooser) {
        // Locks the weak table outlet. A null chooser gives a null table, so the predicate in
        // waitForRows simply stays false instead of crashing.
        return chooser ? chooser->itemsTableView.lock() : nullptr;
    }

    void waitForRows(const std::shared_ptr<ChooseVehicleTableViewController>& chooser, long rows) {
        // The wait ends only when loading has stopped and the row count is exactly the one asked
        // for. A count reached while a page is still loading does not count. This helper is void,
        // so a failed ASSERT returns from the helper only, not from the calling test.
        ASSERT_TRUE(ui.runUntil([&] {
            auto table = tableOf(chooser);
            return table && !chooser->isLoading() && table->numberOfRowsInSection(0) == rows;
        }));
        // Every request sent by then is in the journal.
        ASSERT_TRUE(ui.runUntilAnswered());
    }
};

TEST_F(Chooser, picksTheWidgetVehicleByNameAndCancelStoresNothing) {
    signInOn("phone");
    ASSERT_TRUE(ui.runUntil([&] { return !list()->isLoading(); }));
    const auto& fleet = service->fleet().vehicles();
    // Two different picks run in turn, so the stored widget vehicle must change from the first
    // pick to the second.
    for (size_t pick : {1u, 2u}) {
        SCOPED_TRACE(pick);
        // Clearing the journal first means vehicleOffsets() sees only the requests made by this
        // presentation.
        service->journal().clear();
        ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
        ui.advance(Window::kPresentationDuration);
        auto chooser = presentedChooser();
        ASSERT_TRUE(chooser);
        // Each presentation is a new chooser that pages from the start.
        waitForRows(chooser, 21);
        EXPECT_EQ(vehicleOffsets(), std::vector<std::string>{"0"});
        auto table = tableOf(chooser);
        EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), VehicleTableViewCell::kHeight);
        auto cell =
            std::dynamic_pointer_cast<VehicleTableViewCell>(table->cellForRowAtIndexPath({0, long(pick)}));
        ASSERT_TRUE(cell);
        // A non-empty registration makes the name-only check meaningful: the label equals the bare
        // name, so the registration was left out.
        EXPECT_FALSE(fleet[pick].registration.empty());
        EXPECT_EQ(cell->nameLabel.lock()->text(), fleet[pick].name);

        ASSERT_TRUE(ui.tap(cell));
        ui.advance(Window::kPresentationDuration);
        EXPECT_FALSE(presentedChooser());
        // The pick dismisses the chooser and stores the picked vehicle's id under the widget key.
        EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), fleet[pick].vehicleId);
    }

    ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
    ui.advance(Window::kPresentationDuration);
    ASSERT_TRUE(presentedChooser());
    ASSERT_TRUE(ui.tap(buttonTitled("Cancel")));
    ui.advance(Window::kPresentationDuration);
    EXPECT_FALSE(presentedChooser());
    // Cancel stores nothing, so the key still holds fleet[2], the last vehicle picked in the loop.
    EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), fleet[2].vehicleId);
}

TEST_F(Chooser, reportsToItsDelegateAndWithoutOneDoesNothing) {
    signInOn("phone");
    ASSERT_TRUE(ui.runUntil([&] { return !list()->isLoading(); }));
    // Answers to /vehicles are held back, so the chooser stays on its loading row.
    // waitForHeldAnswers(1) waits until its first request has arrived.
    holdAnswers("/vehicles");
    auto chooser = presentOwnChooser();
    ASSERT_TRUE(chooser);
    auto delegate = std::make_shared<RecordingDelegate>();
    chooser->setDelegate(delegate);
    waitForHeldAnswers(1);

    // The loading row takes no taps.
    auto table = tableOf(chooser);
    ASSERT_TRUE(showsLoadingRow(table));
    // The last visible cell is the loading row. Tapping it must report nothing.
    ASSERT_TRUE(ui.tap(table->visibleCells().back()));
    EXPECT_TRUE(delegate->calls.empty());
    releaseAnswers();
    waitForRows(chooser, 21);

    // A pick followed by Cancel reaches the delegate as two reports, in that order. Neither one
    // dismisses the chooser, because this delegate does not.
    ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, 4})));
    ASSERT_TRUE(ui.tap(buttonTitled("Cancel")));
    const auto& fleet = service->fleet().vehicles();
    EXPECT_EQ(delegate->calls,
              (std::vector<std::string>{"chose " + std::to_string(fleet[4].vehicleId), "cancel"}));
    EXPECT_EQ(delegate->reporter, chooser);
    // The chooser never leaves by itself.
    ui.advance(Window::kPresentationDuration);
    EXPECT_EQ(presentedChooser(), chooser);

    // With no delegate, taps on a row and on Cancel do nothing at all. The call count stays 2, the
    // chooser stays presented, and no widget vehicle is stored.
    chooser->setDelegate(nullptr);
    ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, 5})));
    ASSERT_TRUE(ui.tap(buttonTitled("Cancel")));
    ui.advance(Window::kPresentationDuration);
    EXPECT_EQ(delegate->calls.size(), 2u);
    EXPECT_EQ(presentedChooser(), chooser);
    EXPECT_FALSE(appGroup().objectForKey(kWidgetVehicleKey));
}

// The chooser pages as the list does: a page that brings no vehicle not held yet ends paging,
// also while the service's `total` promises more, so it neither asks for ever nor shows a vehicle
// twice.
TEST_F(Chooser, aPageThatAddsNoVehicleEndsPaging) {
    signInOn("phone");
    ASSERT_TRUE(ui.runUntil([&] { return !list()->isLoading(); }));
    // offsets lists the paging offsets requested, in order. rows is the number of rows left once
    // loading ends.
    struct Case {
        const char* what;
        std::string body;
        std::vector<std::string> offsets;
        long rows;
    };
    // These cases are traced through the expectations. In the same-page case, the page at offset 0
    // brings 3 vehicles, and the page at offset 3 brings the same 3 again, so paging ends with
    // offsets "0" and "3" and 3 rows. In the within-page case, the ids {0, 1, 0} yield 2 distinct
    // vehicles, so the next offset is "2" and 2 rows remain.
    const Case cases[] = {
        {"empty pages with more to come", vehiclesBody(0, 0, kFleetSize), {"0"}, 0},
        {"the same page again and again", vehiclesBody(0, 3, 5), {"0", "3"}, 3},
        {"one vehicle twice within a page", vehiclesBodyOf({0, 1, 0}, 3), {"0", "2"}, 2},
        {"more vehicles than the total", vehiclesBody(0, 3, 2), {"0"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault answers every /vehicles request made in this case with the case's body.
        fleet::Fault fault;
        fault.path = "/vehicles";
        fault.body = c.body;
        fault.times = 0;
        service->faults().add(fault);
        service->journal().clear();
        auto chooser = presentOwnChooser();
        ASSERT_TRUE(chooser);
        waitForRows(chooser, c.rows);
        EXPECT_EQ(vehicleOffsets(), c.offsets);
        auto table = tableOf(chooser);
        // The set collapses duplicate names, so a size equal to rows proves no vehicle appears
        // twice. Any row that is not a vehicle cell adds the placeholder text at most once.
        std::set<std::string> names;
        for (long row = 0; row < c.rows; ++row) {
            auto cell =
                std::dynamic_pointer_cast<VehicleTableViewCell>(table->cellForRowAtIndexPath({0, row}));
            names.insert(cell ? cell->nameLabel.lock()->text() : "no vehicle row");
        }
        EXPECT_EQ(long(names.size()), c.rows) << "a vehicle shown twice";
        // The chooser is dismissed and the fault cleared at the end of each case, so the next case
        // starts a fresh chooser against the normal service.
        chooser->dismissViewControllerAnimated(false);
        ui.runUntilIdle();
        service->faults().clear();
    }
}

} // namespace
