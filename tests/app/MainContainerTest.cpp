// The main container: the phone and tablet layouts, the chooser and the widget vehicle, the URL
// scheme, the menu with its logout, and the gestures the pages give the container.
#include "tests/app/AppFixture.h"

#include "app/screens/BaseNavigationController.h"
#include "app/screens/EmptyViewController.h"
#include "app/screens/LaunchViewController.h"
#include "app/screens/MainViewController.h"
#include "app/screens/MenuViewController.h"
#include "platform/foundation/Device.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "service/API.h"
#include "tests/support/KitDriver.h"

using namespace platform;

namespace {

class MainContainer : public AppTest {
protected:
    // Signed in on an installation that started before: the main container is the root.
    void startSignedIn(const std::string& device = "phone") {
        markStartedBefore();
        storeToken("kept-token");
        launchPastTheWait(device);
        main = root<MainViewController>();
        ASSERT_TRUE(main);
    }

    std::shared_ptr<StandInListScreen> frontList() const {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(main->frontViewController());
        return navigation
                   ? std::dynamic_pointer_cast<StandInListScreen>(navigation->viewControllers().front())
                   : nullptr;
    }

    std::shared_ptr<ChooseVehicleTableViewController> presentedChooser() const {
        for (const auto& presented : ui.presentedViewControllers())
            if (auto chooser = std::dynamic_pointer_cast<ChooseVehicleTableViewController>(presented))
                return chooser;
        return nullptr;
    }

    std::shared_ptr<TableView> menuTable() const {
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
        ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
        ASSERT_EQ(main->frontViewPosition(), FrontViewPosition::Right);
    }

    void tapMenuItem(long row) {
        auto table = menuTable();
        ASSERT_TRUE(table);
        ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, row})));
    }

    static std::shared_ptr<Vehicle> vehicle(int64_t id) {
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
    storeToken("kept-token");
    launch("phone");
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
    EXPECT_EQ(main->rearViewRevealWidth(), 300.0);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::RightMost);
    auto rear = std::dynamic_pointer_cast<BaseNavigationController>(main->rearViewController());
    ASSERT_TRUE(rear);
    EXPECT_TRUE(std::dynamic_pointer_cast<StandInListScreen>(rear->viewControllers().front()));
    EXPECT_TRUE(UiDriver::isVisible(rear->view()));
    auto empty = std::dynamic_pointer_cast<EmptyViewController>(main->frontViewController());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->view()->frame(), Rect(0.0, 0.0, 768.0 - 300.0, 1024.0));
    EXPECT_EQ(empty->view()->convertRectToView(empty->view()->bounds(), nullptr),
              Rect(300.0, 0.0, 468.0, 1024.0));
    // No gestures and no menu button on a tablet: the layout stays.
    EXPECT_TRUE(main->frontView()->gestureRecognizers().empty());
    EXPECT_EQ(std::dynamic_pointer_cast<StandInListScreen>(rear->viewControllers().front())
                  ->navigationItem()
                  ->leftBarButtonItem(),
              nullptr);
}

TEST_F(MainContainer, theMenuOpensTurnsTheFrontsTouchesOffAndATapOnTheFrontClosesIt) {
    startSignedIn();
    auto list = frontList();
    ASSERT_TRUE(list);
    openMenu();
    EXPECT_EQ(main->frontView()->frame().origin.x, 260.0);
    EXPECT_TRUE(UiDriver::isVisible(main->rearViewController()->view()));
    EXPECT_FALSE(main->frontViewController()->view()->isUserInteractionEnabled());

    // The tap meant for the list's button reaches the container instead, which closes the menu.
    EXPECT_FALSE(ui.tap(list->pushButton.lock()));
    ASSERT_TRUE(kitdriver::tapRevealFront(main));
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_TRUE(main->frontViewController()->view()->isUserInteractionEnabled());
    EXPECT_TRUE(ui.tap(list->pushButton.lock()));
    EXPECT_EQ(list->pushButtonTaps, 1);
}

TEST_F(MainContainer, aMenuItemPutsANewScreenInFrontAndClosesTheMenu) {
    startSignedIn();
    std::weak_ptr<ViewController> oldFront = main->frontViewController();
    openMenu();
    tapMenuItem(1); // account
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration *
               RevealViewController::kPushPauseFraction);
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    auto front = std::dynamic_pointer_cast<BaseNavigationController>(main->frontViewController());
    ASSERT_TRUE(front);
    EXPECT_EQ(front->viewControllers().front()->storyboardIdentifier(), "AccountVC");
    EXPECT_TRUE(front->view()->isUserInteractionEnabled());
    EXPECT_TRUE(oldFront.expired());

    // The vehicles item makes a new list each time.
    main->revealToggleAnimated(false);
    ui.runUntilIdle();
    tapMenuItem(0);
    ui.advance(1.0);
    ASSERT_TRUE(frontList());
    EXPECT_EQ(frontList()->storyboardIdentifier(), "VehiclesVC");
}

TEST_F(MainContainer, logoutAsksFirstAndOnlyLogOutEndsTheSession) {
    startSignedIn();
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

    ASSERT_TRUE(ui.tapAlertButton("Cancel"));
    EXPECT_TRUE(API::isLogged());
    EXPECT_EQ(root<MainViewController>(), main);
    EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), 1002);

    tapMenuItem(3);
    ASSERT_TRUE(ui.tapAlertButton("Log out"));
    EXPECT_FALSE(API::isLogged());
    EXPECT_TRUE(root<LoginViewController>());
    EXPECT_EQ(appGroup().objectForKey(kWidgetVehicleKey), std::nullopt);
}

TEST_F(MainContainer, theChosenVehicleIsStoredForTheWidgetAndCancelStoresNothing) {
    startSignedIn();
    for (const int64_t id : {1002, 1002, 1003}) {
        ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
        ui.advance(Window::kPresentationDuration);
        auto chooser = presentedChooser();
        ASSERT_TRUE(chooser);
        ASSERT_EQ(chooser->delegate(), main);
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
    const Case cases[] = {{"velmorocom://vehicles", true},   {"velmorocom://home", false},
                          {"velmorocom://vehicles/", false}, {"velmorocom://Vehicles", false},
                          {"velmorocom://VEHICLES", false},  {"velmorocom://a/b?list=myvehicles", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ui.openURL(c.url), c.handled);
        EXPECT_TRUE(delegate->showChooser());
        EXPECT_TRUE(root<LoginViewController>());
    }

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
    ASSERT_TRUE(ui.tap(frontList()->pushButton.lock()));
    ASSERT_TRUE(frontTop<StandInPageScreen>());

    EXPECT_TRUE(ui.openURL("velmorocom://vehicles"));
    EXPECT_FALSE(delegate->showChooser());
    ui.advance(Window::kPresentationDuration);
    EXPECT_TRUE(presentedChooser());
    EXPECT_FALSE(ui.openURL("velmorocom://home"));
}

// A URL that starts the app reaches the delegate while the launch screen is up.
TEST_F(MainContainer, aChooserRequestThatStartsTheAppOpensAfterTheLaunchWait) {
    markStartedBefore();
    storeToken("kept-token");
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
    ASSERT_EQ(recognizers.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TapGestureRecognizer>(recognizers[0]) ||
                std::dynamic_pointer_cast<TapGestureRecognizer>(recognizers[1]));
    ASSERT_TRUE(main->panGestureRecognizer());

    ASSERT_TRUE(ui.tap(frontList()->pushButton.lock()));
    auto page = frontTop<StandInPageScreen>();
    ASSERT_TRUE(page);
    EXPECT_EQ(main->frontView()->gestureRecognizers().size(), 2u);
    // Its back button goes back.
    ASSERT_TRUE(ui.tapBarItem(page->navigationItem()->leftBarButtonItem()));
    ui.advance(NavigationController::kTransitionDuration);
    EXPECT_TRUE(frontTop<StandInListScreen>());

    // A drag from the left edge opens the menu; one beyond the border does not.
    kitdriver::dragRevealFront(main, 200.0, 150.0);
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Left);
    ASSERT_TRUE(kitdriver::dragRevealFront(main, 10.0, 200.0));
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main->frontViewPosition(), FrontViewPosition::Right);
}

} // namespace
