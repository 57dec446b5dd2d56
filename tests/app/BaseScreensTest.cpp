// What the screen base classes share: the hex colour rule, the tab protocol, opaque bars before
// 8.0, and the keyboard avoidance that a screen may switch on.
#include "app/screens/BaseNavigationController.h"
#include "app/screens/DetailPageViewController.h"
#include "app/screens/LayoutConstraint.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

// Packs a colour into 0xRRGGBBAA. Each component is scaled to 0–255 and rounded, so a green of
// 136/255 becomes 0x88 and "#f80" gives 0xff8800ff.
uint32_t toRGBA(const Color& color) {
    auto byte = [](double component) { return uint32_t(std::lround(component * 255.0)); };
    return byte(color.red) << 24 | byte(color.green) << 16 | byte(color.blue) << 8 | byte(color.alpha);
}

TEST(HexColourRule, readsTheTextAsRRGGBBAAAfterItsAdjustments) {
    struct Case {
        const char* text;
        uint32_t rgba;
    };
    // The table pins the rule for short, long, prefixed and invalid texts. "ABC" doubles each
    // digit to give 0xaabbccff, the seven digits "1234567" read as 0x01234567, nine digits give
    // opaque white, and the empty text, "zzz" and "none" give all zero.
    const Case cases[] = {
        {"#f80", 0xff8800ff},
        {"ff0000", 0xff0000ff},
        {"#00ff0080", 0x00ff0080},
        {"#80ff0000", 0x80ff0000},
        {"##12#3", 0x112233ff},
        {"1234567", 0x01234567},
        {"123456789", 0xffffffff},
        {"ff00zz", 0x0000ff00},
        {" ff0000", 0x00ff0000},
        {"0x12ab", 0x0012abff},
        {"abcd", 0x0000abcd},
        {"ABC", 0xaabbccff},
        {"\xc3\xa9"
         "12",
         0x00000000},
        {"1\xc3\xa9"
         "2",
         0x00000011},
        {"", 0x00000000},
        {"zzz", 0x00000000},
        {"none", 0x00000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toRGBA(DetailPageViewController::colorFromHexString(c.text)), c.rgba);
    }
}

// Each byte is divided by 255 in single precision.
TEST(HexColourRule, componentsAreSinglePrecisionQuotients) {
    const Color color = DetailPageViewController::colorFromHexString("#f80");
    EXPECT_EQ(color.red, 1.0);
    // Comparing with the float quotient widened to double checks that the division was done in
    // float. The double quotient 136.0/255.0 differs from it.
    EXPECT_EQ(color.green, double(136.0f / 255.0f));
    EXPECT_EQ(color.blue, 0.0);
    EXPECT_EQ(color.alpha, 1.0);
}

// Counts firstSelected calls so the test can see when the tab protocol fires it.
class CountingTab : public DetailPageViewController {
public:
    void firstSelected() override { ++firstSelections; }
    int firstSelections = 0;
};

TEST(TabProtocol, firstSelectedRunsOncePerSelectionCycle) {
    UiDriver ui;
    auto tab = std::make_shared<CountingTab>();
    tab->setWasSelected(true);
    tab->view(); // loading the view clears the mark
    EXPECT_FALSE(tab->wasSelected());

    // A second selection in the same cycle does not call firstSelected again.
    tab->tabSelected();
    tab->tabSelected();
    EXPECT_EQ(tab->firstSelections, 1);
    EXPECT_TRUE(tab->wasSelected());

    // Clearing twice has the same effect as clearing once. The next selection starts a new cycle
    // and counts again.
    tab->clearTabSelected();
    tab->clearTabSelected();
    tab->tabSelected();
    tab->tabSelected();
    EXPECT_EQ(tab->firstSelections, 2);
}

TEST(BaseScreens, beforeVersionEightEachScreenMakesItsOwnBarOpaque) {
    struct Case {
        const char* version;
        bool translucent;
    };
    const Case cases[] = {{"7.1", false}, {"8.0", true}, {"10.0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        UiDriver ui;
        // The version is set on the shared current device, so each case sets it before it builds
        // its screens.
        Device::current().setSystemVersion(c.version);
        auto screen = std::make_shared<BaseViewController>();
        auto navigation = NavigationController::withRootViewController<BaseNavigationController>(screen);
        ui.show(navigation);
        // Before 8.0 the bar is opaque, and from 8.0 on it stays translucent. Both the navigation
        // controller and its screen ask for light status-bar content.
        EXPECT_EQ(navigation->navigationBar()->isTranslucent(), c.translucent);
        EXPECT_EQ(navigation->preferredStatusBarStyle(), StatusBarStyle::LightContent);
        EXPECT_EQ(screen->preferredStatusBarStyle(), StatusBarStyle::LightContent);
    }
}

// No screen of the app switches it on; a screen that does moves its bottom constraint up by the
// keyboard's height while the keyboard shows, once, and back when it hides.
TEST(BaseScreens, keyboardAvoidanceMovesTheBottomConstraintWhileSwitchedOn) {
    UiDriver ui;
    auto screen = std::make_shared<BaseViewController>();
    auto view = screen->view();
    auto scroll = std::make_shared<View>(Rect(0, 0, 320, 568));
    view->addSubview(scroll);
    auto constraint = std::make_shared<LayoutConstraint>(scroll, 0.0);
    screen->scrollViewBottomConstraint = constraint;
    screen->setHandleKeyboard(true);
    ui.show(screen);

    auto& center = NotificationCenter::defaultCenter();
    // The second show, with a taller keyboard, leaves the constant at the first height of 216, so
    // the scroll view is 568 − 216 = 352 high.
    center.postNotification(kKeyboardWillShowNotification, KeyboardInfo{Rect(0, 352, 320, 216), 0.0});
    center.postNotification(kKeyboardWillShowNotification, KeyboardInfo{Rect(0, 300, 320, 268), 0.0});
    EXPECT_EQ(constraint->constant(), 216.0);
    EXPECT_EQ(scroll->frame().size.height, 568.0 - 216.0);
    // The hide animation lasts 0.25 s, yet the constant and the frame are already back when the
    // post returns.
    center.postNotification(kKeyboardWillHideNotification, KeyboardInfo{Rect(0, 568, 320, 216), 0.25});
    EXPECT_EQ(constraint->constant(), 0.0);
    EXPECT_EQ(scroll->frame().size.height, 568.0);

    // Off screen it listens no more.
    ui.window()->setRootViewController(nullptr);
    center.postNotification(kKeyboardWillShowNotification, KeyboardInfo{Rect(0, 352, 320, 216), 0.0});
    EXPECT_EQ(constraint->constant(), 0.0);
}

TEST(BaseScreens, aFieldGetsADoneBarOnlyWhenItHasNoAccessoryView) {
    UiDriver ui;
    auto screen = std::make_shared<BaseViewController>();
    auto field = std::make_shared<TextField>(Rect(20, 100, 200, 30));
    screen->view()->addSubview(field);
    ui.show(screen);

    // The toolbar is 320 wide and 44 high, with a space before Done. A second call keeps the same
    // toolbar because the field now has an accessory view.
    screen->accessoryViewForTextField(field);
    auto toolbar = std::dynamic_pointer_cast<Toolbar>(field->inputAccessoryView());
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->frame(), Rect(0, 0, 320, 44));
    ASSERT_EQ(toolbar->items().size(), 2u);
    EXPECT_TRUE(toolbar->items()[0]->isSpace());
    EXPECT_EQ(toolbar->items()[1]->systemItem(), BarButtonSystemItem::Done);
    screen->accessoryViewForTextField(field);
    EXPECT_EQ(field->inputAccessoryView(), toolbar);

    ASSERT_TRUE(ui.typeText(field, "abc"));
    EXPECT_TRUE(field->isFirstResponder());
    // Done's action ends editing, so the field gives up first responder.
    EXPECT_TRUE(toolbar->items()[1]->sendAction());
    EXPECT_FALSE(field->isFirstResponder());
}

} // namespace
