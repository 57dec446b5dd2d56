// The main container: the phone and tablet layouts, the chooser and the widget vehicle, the URL
// scheme, the menu with its logout, and the gestures the pages give the container.
#include "tests/app/AppFixture.h"

#include "app/screens/BaseNavigationController.h"
#include "app/screens/EmptyViewController.h"
#include "app/screens/LaunchViewController.h"
#include "app/screens/MainViewController.h"
#include "app/screens/MenuViewController.h"
#include "app/screens/VehiclesTableViewController.h"
#include "app/vehicle/VehicleViewController.h"
#include "platform/foundation/Device.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "service/API.h"
#include "tests/support/KitDriver.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

using namespace platform;

namespace {

// storeSessionToken gets a real token from the test service before launch. startSignedIn then
// launches past the wait and keeps the main container. The helpers reach screens through the
// container's front and rear controllers and the UiDriver's presented controllers.
class MainContainer : public AppTest {
protected:
    // A token of the demo account that the service knows, kept from an earlier session.
    void storeSessionToken() {
        // Talks to the service directly over HTTP, not through the app, so the app starts already
        // holding a token. The uid is a fixed test value.
        httplib::Client client("127.0.0.1", service->port());
        const auto result = client.Post("/token?grant_type=password",
                                        std::string("password=") + fleet::FleetSettings::kDefaultPassword +
                                            "&uid=0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0&username=" +
                                            fleet::FleetSettings::kDefaultUserName,
                                        "application/x-www-form-urlencoded; charset=utf-8");
        // A failed answer or a body without a token stops the test. value() gives an empty string
        // when access_token is missing.
        ASSERT_TRUE(result && result->status == 200);
        const auto body = nlohmann::json::parse(result->body, nullptr, false);
        ASSERT_TRUE(body.is_object() && body.contains("token"));
        storeToken(body["token"].value("access_token", std::string()));
    }

    // Signed in on an installation that started before: the main container is the root.
    void startSignedIn(const std::string& device = "phone") {
        // The earlier start and the token are both set before launchPastTheWait, since the root it
        // ends on is checked to be the main container.
        markStartedBefore();
        storeSessionToken();
        launchPastTheWait(device);
        main = root<MainViewController>();
        ASSERT_TRUE(main);
    }

    std::shared_ptr<VehiclesTableViewController> frontList() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(main->frontViewController());
        // Returns nullptr when the front is not a navigation controller, as on a tablet where the
        // front holds a placeholder.
        return navigation ? std::dynamic_pointer_cast<VehiclesTableViewController>(
                                navigation->viewControllers().front())
                          : nullptr;
    }

    // The first vehicle's row of the list in front, once the fleet's vehicles show.
    std::shared_ptr<TableViewCell> firstVehicleRow() {
        auto list = frontList();
        auto table = list ? list->itemsTableView.lock() : nullptr;
        // Waits until loading has ended and section 0 shows 3 rows. A nullptr tells the caller
        // that the list never got there.
        if (!table ||
            !ui.runUntil([&] { return !list->isLoading() && table->numberOfRowsInSection(0) == 3; }))
            return nullptr;
        ui.runUntilIdle();
        return table->cellForRowAtIndexPath({0, 0});
    }

    // A tap on the first vehicle pushes its page over the list.
    std::shared_ptr<VehicleViewController> pushVehiclePage() {
        auto row = firstVehicleRow();
        if (!row || !ui.tap(row))
            return nullptr;
        // The push animates, so advancing by the transition duration lets it end before the top
        // screen is read.
        ui.advance(NavigationController::kTransitionDuration);
        return frontTop<VehicleViewController>();
    }

    std::shared_ptr<ChooseVehicleTableViewController> presentedChooser() const {
        // Returns the first presented controller that is a chooser, or nullptr when no chooser is
        // on screen.
        for (const auto& presented : ui.presentedViewControllers())
            if (auto chooser = std::dynamic_pointer_cast<ChooseVehicleTableViewController>(presented))
                return chooser;
        return nullptr;
    }

    std::shared_ptr<TableView> menuTable() const {
        // The menu's table is found as a subview of the menu's view. The result is nullptr when
        // the rear is not the menu, as on a tablet.
        auto menu = std::dynamic_pointer_cast<MenuViewController>(main->rearViewController());
        if (!menu)
            return nullptr;
        for (const auto& view : menu->view()->subviews())
            if (auto table = std::dynamic_pointer_cast<TableView>(view))
                return table;
        return nullptr;
    }

    // Opens the menu with the list's menu button and lets the slide end.
    void openMenu() {
        auto list = frontList();
        ASSERT_TRUE(list);
        ASSERT_TRUE(ui.tapBarItem(list->navigationItem()->leftBarButtonItem()));
        // The slide animates; after its duration the front must sit at Right, or the test stops.
        ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
        ASSERT_EQ(main->frontViewPosition(), FrontViewPosition::Right);
    }

    void tapMenuItem(long row) {
        auto table = menuTable();
        ASSERT_TRUE(table);
        ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, row})));
    }

    static std::shared_ptr<Vehicle> vehicle(int64_t id) {
        // A bare vehicle with only an id and a name is enough for the delegate to store its id for
        // the widget.
        auto v = std::make_shared<Vehicle>();
        v->vehicleId = id;
        v->name = "Van";
        return v;
    }

    // The screen on top of the front stack.
    template <class T> std::shared_ptr<T> frontTop() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(main->frontViewController());
        return navigation ? std::dynamic_pointer_cast<T>(navigation->topViewController()) : nullptr;
    }

    std::shared_ptr<MainViewController> main;
};

TEST_F(MainContainer, phoneLayoutHasTheMenuAtTheRearAndTheListInFront) {
    // These are the reveal settings the container applies on a phone. The front starts at Left,
    // that is, with the menu closed.
    startSignedIn("phone");
    EXPECT_TRUE(std::dynamic_pointer_cast<MenuViewController>(main->rearViewController()));
    EXPECT_TRUE(std::dynamic_pointer_cast<BaseNavigationController>(main->frontViewController()));
    EXPECT_TRUE(frontList());
    EXPECT_EQ(main->rearViewRevealWidth(), 260.0);
    EXPECT_EQ(main->rearViewRevealOverdraw(), 0.0);
    EXPECT_EQ(main->draggableBorderWidth(), 120.0);
    EXPECT_FALSE(main->bounceBackOnOverdraw());
    EXPECT_EQ(main->toggleAnimationType(), RevealToggleAnimationType::EaseOut);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_EQ(Application::sharedApplication().statusBarStyle(), StatusBarStyle::LightContent);
}

// A device that cannot tell its idiom gets the phone layout too.
TEST_F(MainContainer, aDeviceWithoutAnIdiomGetsThePhoneLayout) {
    markStartedBefore();
    storeSessionToken();
    launch("phone");
    // The idiom changes after launch but before the wait ends, so the container built at the end
    // of the wait sees Unspecified.
    Device::current().setUserInterfaceIdiom(UserInterfaceIdiom::Unspecified);
    ui.advance(LaunchViewController::kLaunchWaitSeconds);
    ASSERT_TRUE(ui.runUntil([&] { return root<MainViewController>() != nullptr; }));
    main = root<MainViewController>();
    EXPECT_TRUE(std::dynamic_pointer_cast<MenuViewController>(main->rearViewController()));
    EXPECT_TRUE(frontList());
}

TEST_F(MainContainer, tabletLayoutKeepsTheListOpenBesideThePlaceholder) {
    startSignedIn("pad");
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    // On a tablet the list is at the rear, 300 wide and open at RightMost. The placeholder in
    // front is 768 - 300 = 468 wide and sits at x 300 in window coordinates.
    EXPECT_EQ(main->rearViewRevealWidth(), 300.0);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::RightMost);
    auto rear = std::dynamic_pointer_cast<BaseNavigationController>(main->rearViewController());
    ASSERT_TRUE(rear);
    auto list = std::dynamic_pointer_cast<VehiclesTableViewController>(rear->viewControllers().front());
    EXPECT_TRUE(list);
    EXPECT_TRUE(UiDriver::isVisible(rear->view()));
    auto empty = std::dynamic_pointer_cast<EmptyViewController>(main->frontViewController());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->view()->frame(), Rect(0.0, 0.0, 768.0 - 300.0, 1024.0));
    EXPECT_EQ(empty->view()->convertRectToView(empty->view()->bounds(), nullptr),
              Rect(300.0, 0.0, 468.0, 1024.0));
    // No gestures and no menu button on a tablet: the layout stays.
    EXPECT_TRUE(main->frontView()->gestureRecognizers().empty());
    ASSERT_TRUE(list);
    const auto left = list->navigationItem()->leftBarButtonItem();
    // The left item may be absent or carry another image; only the "NavMenu" image fails the
    // check.
    EXPECT_FALSE(left && left->image() && left->image()->name() == "NavMenu");
}

TEST_F(MainContainer, theMenuOpensTurnsTheFrontsTouchesOffAndATapOnTheFrontClosesIt) {
    startSignedIn();
    auto row = firstVehicleRow();
    ASSERT_TRUE(row);
    openMenu();
    // With the menu open the front is shifted by 260, the rear's reveal width. Its interaction is
    // off, so a tap on a vehicle row is not handled.
    EXPECT_EQ(main->frontView()->frame().origin.x, 260.0);
    EXPECT_TRUE(UiDriver::isVisible(main->rearViewController()->view()));
    EXPECT_FALSE(main->frontViewController()->view()->isUserInteractionEnabled());

    // The tap meant for a vehicle reaches the container instead, which closes the menu.
    EXPECT_FALSE(ui.tap(row));
    ASSERT_TRUE(kitdriver::tapRevealFront(main));
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_FALSE(frontTop<VehicleViewController>());
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_TRUE(main->frontViewController()->view()->isUserInteractionEnabled());
    // Once the menu is closed the same row is handled again and pushes the vehicle page.
    EXPECT_TRUE(ui.tap(row));
    ui.advance(NavigationController::kTransitionDuration);
    EXPECT_TRUE(frontTop<VehicleViewController>());
}

TEST_F(MainContainer, aMenuItemPutsANewScreenInFrontAndClosesTheMenu) {
    startSignedIn();
    std::weak_ptr<ViewController> oldFront = main->frontViewController();
    openMenu();
    tapMenuItem(1); // account
    // The first advance covers the push pause, a fraction of the toggle duration, and the second
    // covers the closing slide. Only then is the old front released.
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration *
               RevealViewController::kPushPauseFraction);
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    auto front = std::dynamic_pointer_cast<BaseNavigationController>(main->frontViewController());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->viewControllers().front()->storyboardIdentifier(), "AccountVC");
    EXPECT_TRUE(front->view()->isUserInteractionEnabled());
    EXPECT_TRUE(oldFront.expired());

    // The about item, and the vehicles item, which makes a new list each time.
    for (const auto& [row, scene] : {std::pair{2L, "AboutVC"}, std::pair{0L, "VehiclesVC"}}) {
        SCOPED_TRACE(scene);
        // The menu opens without animation so each item is tapped at once. One second then covers
        // the pause and the slide.
        main->revealToggleAnimated(false);
        ui.runUntilIdle();
        tapMenuItem(row);
        ui.advance(1.0);
        EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
        front = std::dynamic_pointer_cast<BaseNavigationController>(main->frontViewController());
        ASSERT_TRUE(front);
        EXPECT_EQ(front->viewControllers().front()->storyboardIdentifier(), scene);
    }
    EXPECT_TRUE(frontList());

    std::vector<std::string> items;
    // Reads the row titles in order. They must be Vehicles, Account, About and Log out, the order
    // that the row numbers used in these tests rely on.
    for (long row = 0; row < menuTable()->numberOfRowsInSection(0); ++row)
        items.push_back(menuTable()->cellForRowAtIndexPath({0, row})->textLabel()->text());
    EXPECT_EQ(items, (std::vector<std::string>{"Vehicles", "Account", "About", "Log out"}));
}

TEST_F(MainContainer, logoutAsksFirstAndOnlyLogOutEndsTheSession) {
    startSignedIn();
    // A widget vehicle is stored first so the test can show that Cancel keeps it and Log out
    // removes it.
    appGroup().setObject(int64_t{1002}, kWidgetVehicleKey);
    openMenu();

    tapMenuItem(3);
    auto alert = ui.visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Confirmation");
    EXPECT_EQ(alert->message(), "Are you sure you want to log out?");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Log out");

    // Cancel leaves the session, the same container and the stored 1002.
    ASSERT_TRUE(ui.tapAlertButton("Cancel"));
    EXPECT_TRUE(API::isLogged());
    EXPECT_EQ(root<MainViewController>(), main);
    EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), 1002);

    tapMenuItem(3);
    // Log out ends the session, makes the login screen root and removes the widget key altogether.
    ASSERT_TRUE(ui.tapAlertButton("Log out"));
    EXPECT_FALSE(API::isLogged());
    EXPECT_TRUE(root<LoginViewController>());
    EXPECT_EQ(appGroup().objectForKey(kWidgetVehicleKey), std::nullopt);
}

TEST_F(MainContainer, theChosenVehicleIsStoredForTheWidgetAndCancelStoresNothing) {
    startSignedIn();
    // Choosing 1002 twice and then 1003 writes each id in turn; choosing the same id again is not
    // skipped.
    for (const int64_t id : {1002, 1002, 1003}) {
        ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
        ui.advance(Window::kPresentationDuration);
        auto chooser = presentedChooser();
        ASSERT_TRUE(chooser);
        ASSERT_EQ(chooser->delegate(), main);
        // The chooser's delegate was checked to be the container, and the test calls the delegate
        // method directly instead of tapping a row.
        chooser->delegate()->chooseVehocleTableViewContoller(chooser, vehicle(id));
        ui.advance(Window::kPresentationDuration);
        EXPECT_FALSE(presentedChooser());
        // The widget reads it in its own process.
        EXPECT_EQ(UserDefaults(VELMORO_APP_GROUP).objectForKey(kWidgetVehicleKey), DefaultsValue(id));
    }

    ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
    ui.advance(Window::kPresentationDuration);
    auto chooser = presentedChooser();
    ASSERT_TRUE(chooser);
    // Cancel dismisses the chooser and keeps the last choice, 1003.
    chooser->delegate()->chooseVehocleTableViewContollerDidCancel(chooser);
    ui.advance(Window::kPresentationDuration);
    EXPECT_FALSE(presentedChooser());
    EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), 1003);
}

TEST_F(MainContainer, onATabletTheChooserIsAFormSheet) {
    startSignedIn("pad");
    ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
    ui.advance(Window::kPresentationDuration);
    auto chooser = presentedChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->modalPresentationStyle(), ModalPresentationStyle::FormSheet);
}

// Only a URL whose whole text ends in "vehicles" asks for the chooser; while the login screen is
// up the request waits, also through answers to other URLs, and the next main container opens
// the chooser once.
TEST_F(MainContainer, aChooserRequestWaitsThroughTheLoginAndOpensOnce) {
    markStartedBefore();
    launchPastTheWait();
    ASSERT_TRUE(root<LoginViewController>());

    struct Case {
        const char* url;
        bool handled;
    };
    // "vehicles/" ends in a slash, and the capitalised forms differ in case. "myvehicles" ends in
    // the same text, so only the first and the last URLs are handled. The pending request stays
    // set through every case.
    const Case cases[] = {{"velmorocom://vehicles", true},   {"velmorocom://home", false},
                          {"velmorocom://vehicles/", false}, {"velmorocom://Vehicles", false},
                          {"velmorocom://VEHICLES", false},  {"velmorocom://a/b?list=myvehicles", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ui.openURL(c.url), c.handled);
        EXPECT_TRUE(delegate->showChooser());
        EXPECT_TRUE(root<LoginViewController>());
    }

    // signIn hands over to the main container, which takes the pending request: the delegate's
    // flag clears and the chooser appears once the presentation ends.
    signIn();
    EXPECT_FALSE(delegate->showChooser());
    ui.advance(Window::kPresentationDuration);
    auto chooser = presentedChooser();
    ASSERT_TRUE(chooser);
    chooser->delegate()->chooseVehocleTableViewContollerDidCancel(chooser);
    ui.advance(Window::kPresentationDuration);
    // The container came on screen again; the request does not outlive the hand-over.
    EXPECT_TRUE(root<MainViewController>()->isVisible());
    EXPECT_FALSE(presentedChooser());
    EXPECT_FALSE(root<MainViewController>()->showChooser());
}

TEST_F(MainContainer, aChooserRequestOpensAtOnceAlsoOverAPushedPage) {
    startSignedIn();
    ASSERT_TRUE(pushVehiclePage());

    // With a page pushed, the URL is handled and the chooser is presented directly, so the
    // delegate keeps no pending request.
    EXPECT_TRUE(ui.openURL("velmorocom://vehicles"));
    EXPECT_FALSE(delegate->showChooser());
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(presentedChooser());
    // Once the chooser is up, a URL that does not end in "vehicles" is still not handled.
    EXPECT_FALSE(ui.openURL("velmorocom://home"));
}

// A URL that starts the app reaches the delegate while the launch screen is up.
TEST_F(MainContainer, aChooserRequestThatStartsTheAppOpensAfterTheLaunchWait) {
    markStartedBefore();
    storeSessionToken();
    // launch is given the URL, so the request reaches the delegate before any container exists,
    // and the flag holds it through the launch wait.
    launch("phone", "velmorocom://vehicles");
    EXPECT_TRUE(delegate->showChooser());
    ui.advance(LaunchViewController::kLaunchWaitSeconds);
    ASSERT_TRUE(ui.runUntil([&] { return root<MainViewController>() != nullptr; }));
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(presentedChooser());
}

// On a phone the list (the root of the front stack) installs the tap and the drag on the front
// view; a page pushed above it asks for the tap only, and the drag stays.
TEST_F(MainContainer, pagesGiveTheContainerItsGesturesOnPhones) {
    startSignedIn();
    auto recognizers = main->frontView()->gestureRecognizers();
    // Exactly two recognizers sit on the front view, one of them a tap, and the container also has
    // a pan recognizer.
    ASSERT_EQ(recognizers.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TapGestureRecognizer>(recognizers[0]) ||
                std::dynamic_pointer_cast<TapGestureRecognizer>(recognizers[1]));
    ASSERT_TRUE(main->panGestureRecognizer());

    auto page = pushVehiclePage();
    ASSERT_TRUE(page);
    // The pushed page leaves the count at two, so its tap request adds no recognizer and the drag
    // stays.
    EXPECT_EQ(main->frontView()->gestureRecognizers().size(), 2u);
    // Its back button goes back.
    ASSERT_TRUE(ui.tapBarItem(page->navigationItem()->leftBarButtonItem()));
    ui.advance(NavigationController::kTransitionDuration);
    EXPECT_TRUE(frontTop<VehiclesTableViewController>());

    // A drag from the left edge opens the menu; one beyond the border does not.
    kitdriver::dragRevealFront(main, 200.0, 150.0);
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    ASSERT_TRUE(kitdriver::dragRevealFront(main, 10.0, 200.0));
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Right);
}

} // namespace
