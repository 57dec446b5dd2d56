// The vehicle list: paging through the fleet with the loading row, opening a vehicle's page on a
// phone and on a tablet, the tablet's bar buttons, and lists that are covered or replaced.
#include "tests/app/SignedInFixture.h"
#include "tests/app/LocalizedTexts.h"

#include "app/screens/AboutViewController.h"
#include "app/screens/AccountViewController.h"
#include "app/screens/BaseNavigationController.h"
#include "app/screens/LoadingCell.h"
#include "app/screens/LoginViewController.h"
#include "app/screens/MenuViewController.h"
#include "app/screens/VehicleTableViewCell.h"
#include "app/vehicle/VehicleViewController.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "service/API.h"

#include <set>

using namespace platform;

namespace {

class VehicleList : public SignedInTest {
protected:
    void waitForRows(long rows) {
        ASSERT_TRUE(ui.runUntil([&] {
            auto table = listTable();
            return table && !list()->isLoading() && table->numberOfRowsInSection(0) == rows;
        })) << "rows: "
            << (listTable() ? listTable()->numberOfRowsInSection(0) : -1);
        // Every request sent by then is in the journal.
        ASSERT_TRUE(ui.runUntilAnswered());
    }

    void scrollToEnd() {
        auto table = listTable();
        const long rows = table->numberOfRowsInSection(0);
        table->scrollToRowAtIndexPath({0, rows - 1}, TableViewScrollPosition::Bottom, false);
        ui.runUntilIdle();
    }

    std::shared_ptr<NavigationController> listNavigation() const {
        auto screen = list();
        return screen ? screen->navigationController() : nullptr;
    }

    std::string nameShownInRow(long row) const {
        auto cell =
            std::dynamic_pointer_cast<VehicleTableViewCell>(listTable()->cellForRowAtIndexPath({0, row}));
        return cell ? cell->nameLabel.lock()->text() : "no vehicle row";
    }
};

TEST_F(VehicleList, signingInShowsTheFleet) {
    signInOn("phone");
    auto screen = list();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), localized("My Vehicles"));
    EXPECT_TRUE(screen->navigationItem()->leftBarButtonItem()) << "the menu button";
    EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());
    waitForRows(21);
    const auto& first = service->fleet().vehicles().front();
    EXPECT_EQ(nameShownInRow(0), first.name + "\n" + first.registration);
}

TEST_F(VehicleList, pagesTwentyAtATimeWhenTheLoadingRowComesIntoView) {
    holdAnswers("/vehicles");
    signInOn("phone");
    auto table = listTable();
    ASSERT_TRUE(table);

    // A fresh list: only the loading row, 60 points high and spinning; one request however often
    // the row is built while it runs.
    waitForHeldAnswers(1);
    for (int i = 0; i < 3; ++i)
        table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), LoadingCell::kHeight);
    EXPECT_TRUE(showsLoadingRow(table));
    releaseAnswers();
    waitForRows(21);
    EXPECT_EQ(vehicleOffsets(), std::vector<std::string>{"0"});

    // The loading row is below the screen: nothing more until the user scrolls to it.
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 20}));
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), VehicleTableViewCell::kHeight);
    scrollToEnd();
    waitForRows(41);
    scrollToEnd();
    waitForRows(kFleetSize);
    scrollToEnd();
    EXPECT_FALSE(showsLoadingRow(table));
    EXPECT_EQ(vehicleOffsets(), (std::vector<std::string>{"0", "20", "40"}));

    // Rows show the name and registration, or the name alone, and the picture of the icon.
    const auto& fleet = service->fleet().vehicles();
    for (long row : {0L, 5L, 44L}) {
        SCOPED_TRACE(row);
        table->scrollToRowAtIndexPath({0, row}, TableViewScrollPosition::Middle, false);
        ui.runUntilIdle();
        const auto& vehicle = fleet[size_t(row)];
        EXPECT_EQ(nameShownInRow(row),
                  vehicle.registration.empty() ? vehicle.name : vehicle.name + "\n" + vehicle.registration);
        auto cell = std::dynamic_pointer_cast<VehicleTableViewCell>(table->cellForRowAtIndexPath({0, row}));
        auto image = cell->photoImageView.lock()->image();
        auto expected = Image::imageNamed(vehicle.icon);
        EXPECT_EQ(image ? image->name() : "none", expected ? expected->name() : "none");
    }
    EXPECT_TRUE(fleet[5].registration.empty());
}

// Answers that shape the rows, each in a new list made by the menu's vehicles item.
TEST_F(VehicleList, answersAndFailuresShapeTheRows) {
    struct Case {
        const char* what;
        // The first answer's body, or a failure.
        std::optional<std::string> body;
        std::optional<int> status;
        bool dropConnection;
        // The service answers every request so, not only the first.
        bool everyAnswer;
        std::vector<std::string> offsets;
        long rows;
    };
    signInOn("phone");
    waitForRows(21);
    const Case cases[] = {
        {"no vehicles at all", vehiclesBody(0, 0, 0), {}, false, false, {"0"}, 0},
        // Three held and a total of two: paging ends with the three.
        {"total below the vehicles held", vehiclesBody(0, 3, 2), {}, false, true, {"0"}, 3},
        // An empty page with more to come would be asked for again at once, for ever: it ends
        // paging as a failure does.
        {"an empty page with more to come", vehiclesBody(0, 0, kFleetSize), {}, false, true, {"0"}, 0},
        // A page of vehicles held already adds nothing: no vehicle shows twice.
        {"the same page again with more to come", vehiclesBody(0, 3, 5), {}, false, true, {"0", "3"}, 3},
        // Nor does a vehicle listed twice within one page.
        {"one vehicle twice within a page", vehiclesBodyOf({0, 1, 0}, 3), {}, false, true, {"0", "2"}, 2},
        {"a failed first page", {}, 500, false, false, {"0"}, 0},
        {"a dropped connection", {}, {}, true, false, {"0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fleet::Fault fault;
        fault.path = "/vehicles";
        fault.body = c.body;
        fault.status = c.status;
        fault.close = c.dropConnection;
        fault.times = c.everyAnswer ? 0 : 1;
        service->faults().add(fault);
        service->journal().clear();
        chooseMenuItem(0);
        waitForRows(c.rows);
        EXPECT_EQ(vehicleOffsets(), c.offsets);
        std::set<std::string> names;
        for (long row = 0; row < c.rows; ++row)
            names.insert(nameShownInRow(row));
        EXPECT_EQ(long(names.size()), c.rows) << "a vehicle shown twice";

        // Coming into view again loads nothing: a failed list stays empty for its life.
        coverAndUncover(listNavigation());
        ASSERT_TRUE(ui.runUntilAnswered());
        EXPECT_EQ(vehicleOffsets(), c.offsets);
        EXPECT_EQ(listTable()->numberOfRowsInSection(0), c.rows);
        service->faults().clear();
    }
}

TEST_F(VehicleList, aFailureAfterTwoPagesKeepsTheFortyVehicles) {
    signInOn("phone");
    waitForRows(21);
    scrollToEnd();
    waitForRows(41);
    fleet::Fault fault;
    fault.path = "/vehicles";
    fault.status = 500;
    service->faults().add(fault);
    scrollToEnd();
    waitForRows(40);
    EXPECT_FALSE(showsLoadingRow(listTable()));
    EXPECT_FALSE(toastTexts().empty()) << "the service client's message";

    coverAndUncover(listNavigation());
    scrollToEnd();
    EXPECT_EQ(vehicleOffsets(), (std::vector<std::string>{"0", "20", "40"}));
    EXPECT_EQ(listTable()->numberOfRowsInSection(0), 40);
}

TEST_F(VehicleList, onAPhoneATapPushesThePageOfTheTappedVehicle) {
    holdAnswers("/vehicles");
    signInOn("phone");
    waitForHeldAnswers(1);
    // The loading row takes no taps.
    ASSERT_TRUE(ui.tap(listTable()->cellForRowAtIndexPath({0, 0})));
    ui.advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(listNavigation()->viewControllers().size(), 1u);
    releaseAnswers();
    waitForRows(21);

    ASSERT_TRUE(ui.tap(listTable()->cellForRowAtIndexPath({0, 2})));
    ui.advance(NavigationController::kTransitionDuration);
    auto page = std::dynamic_pointer_cast<VehicleViewController>(listNavigation()->viewControllers().back());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->vehicle());
    EXPECT_EQ(page->vehicle()->vehicleId, service->fleet().vehicles()[2].vehicleId);

    // Back on the list the reload on its appearance clears the selection.
    listNavigation()->popViewControllerAnimated(false);
    ui.runUntilIdle();
    EXPECT_FALSE(listTable()->indexPathForSelectedRow());
}

TEST_F(VehicleList, onATabletEachTapPutsANewVehiclePageBesideTheList) {
    signInOn("pad");
    waitForRows(21);
    auto container = main();
    const Rect bounds = container->view()->bounds();
    std::shared_ptr<ViewController> previous;
    for (long row : {0L, 3L}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(ui.tap(listTable()->cellForRowAtIndexPath({0, row})));
        ui.runUntilIdle();
        auto front = std::dynamic_pointer_cast<BaseNavigationController>(container->frontViewController());
        ASSERT_TRUE(front);
        EXPECT_NE(front, previous);
        auto page = std::dynamic_pointer_cast<VehicleViewController>(front->viewControllers().front());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->vehicle()->vehicleId, service->fleet().vehicles()[size_t(row)].vehicleId);
        const Rect frame = front->view()->frame();
        EXPECT_EQ(frame.width(), bounds.width() - 300.0);
        EXPECT_EQ(frame.height(), bounds.height());
        previous = front;
    }
    // The list stays at the rear, and the second page is the one in front.
    EXPECT_EQ(listTable()->numberOfRowsInSection(0), 21);
}

TEST_F(VehicleList, onATabletTheBarButtonsLogOutAndPresentTheAccountAndAboutPages) {
    signInOn("pad");
    auto screen = list();
    ASSERT_TRUE(screen);
    auto item = screen->navigationItem();
    auto logout = item->leftBarButtonItem();
    ASSERT_TRUE(logout);
    ASSERT_EQ(item->rightBarButtonItems().size(), 2u);
    struct Button {
        std::shared_ptr<BarButtonItem> item;
        const char* image;
    };
    for (const auto& [button, image] :
         {Button{logout, "BtnLogout"}, Button{item->rightBarButtonItems()[0], "BtnAccount"},
          Button{item->rightBarButtonItems()[1], "BtnAbout"}}) {
        SCOPED_TRACE(image);
        ASSERT_TRUE(button->image()) << "the image is drawn";
        EXPECT_EQ(button->image()->name(), image);
        EXPECT_EQ(button->image()->renderingMode(), ImageRenderingMode::AlwaysOriginal);
        EXPECT_EQ(button->style(), BarButtonItemStyle::Plain);
    }

    // Account and about: form sheets over the list, with Cancel in place of the menu button.
    auto presentAndCancel = [&](const std::shared_ptr<BarButtonItem>& button, auto* kind) {
        using Page = std::remove_pointer_t<decltype(kind)>;
        ASSERT_TRUE(ui.tapBarItem(button));
        ui.advance(Window::kPresentationDuration);
        auto sheet = std::dynamic_pointer_cast<BaseNavigationController>(screen->presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
        auto page = std::dynamic_pointer_cast<Page>(sheet->viewControllers().front());
        ASSERT_TRUE(page);
        auto cancel = page->navigationItem()->leftBarButtonItem();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->systemItem(), BarButtonSystemItem::Cancel);
        ASSERT_TRUE(ui.tapBarItem(cancel));
        ui.advance(Window::kPresentationDuration);
        EXPECT_FALSE(screen->presentedViewController());
    };
    presentAndCancel(item->rightBarButtonItems()[0], static_cast<AccountViewController*>(nullptr));
    presentAndCancel(item->rightBarButtonItems()[1], static_cast<AboutViewController*>(nullptr));

    // Logout asks first: Cancel keeps the session, "Log out" ends it.
    ASSERT_TRUE(ui.tapBarItem(logout));
    auto alert = ui.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Confirmation");
    EXPECT_EQ(alert->message(), "Are you sure you want to log out?");
    ASSERT_TRUE(ui.tapAlertButton("Cancel"));
    EXPECT_TRUE(API::isLogged());
    EXPECT_TRUE(main());
    ASSERT_TRUE(ui.tapBarItem(logout));
    ASSERT_TRUE(ui.tapAlertButton("Log out"));
    ui.runUntilIdle();
    EXPECT_FALSE(API::isLogged());
    EXPECT_TRUE(root<LoginViewController>());
}

// A list under a pushed page or replaced by another screen asks for no page; the answer of its
// running request still lands in its own envelope.
TEST_F(VehicleList, coveredAndReplacedListsAskForNothingMore) {
    enum class Away { Covered, ReplacedByTheMenu, LoggedOut };
    for (const Away away : {Away::Covered, Away::ReplacedByTheMenu, Away::LoggedOut}) {
        SCOPED_TRACE(int(away));
        // Three of 45 vehicles: the loading row stays in view and would ask at once.
        service->journal().clear();
        answerNextWith("/vehicles", vehiclesBody(0, 3, kFleetSize), true);
        if (!main())
            signInOn("phone");
        else
            chooseMenuItem(0);
        waitForHeldAnswers(1);
        auto screen = list();
        ASSERT_TRUE(screen);
        switch (away) {
        case Away::Covered:
            listNavigation()->pushViewController(std::make_shared<ViewController>(), false);
            ui.runUntilIdle();
            break;
        case Away::ReplacedByTheMenu:
            chooseMenuItem(1); // account
            ASSERT_FALSE(list());
            break;
        case Away::LoggedOut:
            chooseMenuItem(3);
            ASSERT_TRUE(ui.tapAlertButton("Log out"));
            ui.runUntilIdle();
            ASSERT_TRUE(root<LoginViewController>());
            break;
        }
        releaseAnswers();
        ASSERT_TRUE(ui.runUntil([&] { return !screen->isLoading(); }));
        ui.advance(1.0);
        ASSERT_TRUE(ui.runUntilAnswered());
        EXPECT_EQ(screen->items()->vehicles->size(), 3u);
        EXPECT_EQ(vehicleOffsets(), std::vector<std::string>{"0"});

        if (away == Away::Covered) {
            // Back in view, the loading row asks for the rest.
            listNavigation()->popViewControllerAnimated(false);
            ASSERT_TRUE(ui.runUntil([&] { return screen->items()->vehicles->size() == 23u; }));
            EXPECT_EQ(vehicleOffsets(), (std::vector<std::string>{"0", "3"}));
        }
    }
}

} // namespace
