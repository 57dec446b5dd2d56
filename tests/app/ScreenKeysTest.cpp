// Keys of a desktop window on the signed-in screens: each works a control that the screen shows,
// as its tap would. The log-out confirmation takes return as "Log out" and escape as Cancel;
// escape closes the phone menu, the chooser and the tablet's sheets.
#include "tests/app/SignedInFixture.h"

#include "app/screens/AboutViewController.h"
#include "app/screens/AccountViewController.h"
#include "app/screens/BaseNavigationController.h"
#include "app/screens/ChooseVehicleTableViewController.h"
#include "app/screens/LoginViewController.h"
#include "app/screens/MenuViewController.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Window.h"
#include "service/API.h"

using namespace platform;

namespace {

class ScreenKeys : public SignedInTest {
protected:
    bool key(Key k) { return sendKey(*ui.window(), k); }

    void openMenu() {
        auto screen = list();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(ui.tapBarItem(screen->navigationItem()->leftBarButtonItem()));
        ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
        ASSERT_EQ(main()->frontViewPosition(), FrontViewPosition::Right);
    }

    // The log-out item of the phone menu, or the tablet list's log-out button.
    void askToLogOut(bool phone) {
        if (!phone) {
            ASSERT_TRUE(ui.tapBarItem(list()->navigationItem()->leftBarButtonItem()));
            return;
        }
        openMenu();
        auto menu = std::dynamic_pointer_cast<MenuViewController>(main()->rearViewController());
        ASSERT_TRUE(menu);
        for (const auto& view : menu->view()->subviews())
            if (auto table = std::dynamic_pointer_cast<TableView>(view)) {
                ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, 3})));
                return;
            }
        FAIL() << "no menu table";
    }

    void logOutByKeys(bool phone);
    void cancelChooserByEscape(const std::string& device);

    std::shared_ptr<ChooseVehicleTableViewController> presentedChooser() const {
        for (const auto& presented : ui.presentedViewControllers())
            if (auto chooser = std::dynamic_pointer_cast<ChooseVehicleTableViewController>(presented))
                return chooser;
        return nullptr;
    }
};

// The confirmation of the phone menu's log-out item and of the tablet list's log-out button.
void ScreenKeys::logOutByKeys(bool phone) {
    signInOn(phone ? "phone" : "pad");
    appGroup().setObject(int64_t{1002}, kWidgetVehicleKey);
    askToLogOut(phone);
    ASSERT_TRUE(ui.visibleAlert());
    EXPECT_TRUE(key(Key::Tab)) << "the alert keeps the keys from the screens";
    EXPECT_TRUE(ui.visibleAlert());
    EXPECT_TRUE(key(Key::Escape));
    EXPECT_FALSE(ui.visibleAlert());
    EXPECT_TRUE(API::isLogged());
    EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), 1002);
    if (phone) {
        // The menu that asked stays open under the alert; the next escape closes it.
        EXPECT_EQ(main()->frontViewPosition(), FrontViewPosition::Right);
        EXPECT_TRUE(key(Key::Escape));
        ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    }

    askToLogOut(phone);
    ASSERT_TRUE(ui.visibleAlert());
    EXPECT_TRUE(key(Key::Return));
    ui.runUntilIdle();
    EXPECT_FALSE(ui.visibleAlert());
    EXPECT_FALSE(API::isLogged());
    EXPECT_TRUE(root<LoginViewController>());
    EXPECT_EQ(appGroup().objectForKey(kWidgetVehicleKey), std::nullopt);
}

TEST_F(ScreenKeys, thePhonesLogOutConfirmationTakesEscapeAsCancelAndReturnAsLogOut) {
    logOutByKeys(true);
}

TEST_F(ScreenKeys, theTabletsLogOutConfirmationTakesEscapeAsCancelAndReturnAsLogOut) {
    logOutByKeys(false);
}

// Escape closes the open menu as a tap on the front does; with the menu closed it does nothing.
TEST_F(ScreenKeys, escapeClosesThePhoneMenuAsATapOnTheFrontWould) {
    signInOn("phone");
    EXPECT_FALSE(key(Key::Escape)) << "nothing to close on the list";
    openMenu();
    EXPECT_TRUE(key(Key::Escape));
    ui.advance(RevealViewController::kDefaultToggleAnimationDuration);
    EXPECT_EQ(main()->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_TRUE(main()->frontViewController()->view()->isUserInteractionEnabled());
    EXPECT_FALSE(key(Key::Escape));
}

// The tablet's list stands open beside the page for good: escape leaves it.
TEST_F(ScreenKeys, escapeLeavesTheTabletsListOpen) {
    signInOn("pad");
    ui.advance(1.0);
    ASSERT_EQ(main()->frontViewPosition(), FrontViewPosition::RightMost);
    EXPECT_FALSE(key(Key::Escape));
    ui.advance(1.0);
    EXPECT_EQ(main()->frontViewPosition(), FrontViewPosition::RightMost);
}

void ScreenKeys::cancelChooserByEscape(const std::string& device) {
    signInOn(device);
    appGroup().setObject(int64_t{1003}, kWidgetVehicleKey);
    ASSERT_TRUE(ui.openURL("velmorocom://vehicles"));
    ui.advance(Window::kPresentationDuration);
    ASSERT_TRUE(presentedChooser());
    EXPECT_TRUE(key(Key::Escape));
    ui.advance(Window::kPresentationDuration);
    EXPECT_FALSE(presentedChooser());
    EXPECT_EQ(appGroup().integerForKey(kWidgetVehicleKey), 1003);
    EXPECT_TRUE(main());
}

TEST_F(ScreenKeys, escapeIsThePhoneChoosersCancel) {
    cancelChooserByEscape("phone");
}

TEST_F(ScreenKeys, escapeIsTheTabletChoosersCancel) {
    cancelChooserByEscape("pad");
}

// On a tablet the account and about pages are sheets with Cancel: escape closes them as it does.
TEST_F(ScreenKeys, escapeClosesTheTabletsAccountAndAboutSheetsAsTheirCancelDoes) {
    signInOn("pad");
    auto screen = list();
    ASSERT_TRUE(screen);
    for (size_t button : {0u, 1u}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(ui.tapBarItem(screen->navigationItem()->rightBarButtonItems().at(button)));
        ui.advance(Window::kPresentationDuration);
        auto sheet = std::dynamic_pointer_cast<BaseNavigationController>(screen->presentedViewController());
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(key(Key::Escape));
        ui.advance(Window::kPresentationDuration);
        EXPECT_FALSE(screen->presentedViewController());
    }
    EXPECT_FALSE(key(Key::Escape)) << "the list itself has no Cancel";
}

} // namespace
