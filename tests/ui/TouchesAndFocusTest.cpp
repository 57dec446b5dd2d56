/*
 * Checks how taps, drags, typing and alerts reach views through a UiDriver over the window. The
 * fixture puts an empty root controller on screen and adds test views to its view. ui.tap reports
 * whether the touch reaches the view, not whether an action fired. The disabled-button case shows
 * this: the tap reaches the button and still no action runs.
 */
#include "tests/support/UiDriver.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class TouchesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui.show(root);
        content = root->view();
    }
    // The button counts its touch-up-inside actions in the caller's int, which must outlive the
    // button.
    std::shared_ptr<Button> addButton(const Rect& frame, int* taps) {
        auto button = std::make_shared<Button>(frame);
        button->addAction([taps](const Sender&) { ++*taps; }, ControlEventTouchUpInside);
        content->addSubview(button);
        return button;
    }

    UiDriver ui;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<View> content;
};

} // namespace

TEST_F(TouchesTest, aTapReachesOnlyAButtonThatCanBeTouched) {
    struct Case {
        const char* name;
        std::function<void(Button&, View& cover)> setUp;
        bool reaches;
    };
    // The cover starts hidden; each case changes only what it needs.
    const Case cases[] = {
        {"plain", [](Button&, View&) {}, true},
        {"hidden", [](Button& b, View&) { b.setHidden(true); }, false},
        {"transparent", [](Button& b, View&) { b.setAlpha(0.0); }, false},
        {"covered by a view that takes touches", [](Button&, View& c) { c.setHidden(false); }, false},
        {"covered by a view that takes none",
         [](Button&, View& c) {
             c.setHidden(false);
             c.setUserInteractionEnabled(false);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        auto button = addButton({20, 100, 100, 44}, &taps);
        auto cover = std::make_shared<View>(Rect(0, 80, 200, 100));
        cover->setHidden(true);
        content->addSubview(cover);
        c.setUp(*button, *cover);
        // (70, 122) is the button's centre and lies inside the cover at 0..200, 80..180, so the
        // topmost view that takes touches wins.
        ui.window()->sendTap({70, 122});
        EXPECT_EQ(taps, c.reaches ? 1 : 0);
        EXPECT_EQ(bool(ui.tap(button)), c.reaches);
        // Both are removed so the next case starts from an empty content view.
        button->removeFromSuperview();
        cover->removeFromSuperview();
    }
}

TEST_F(TouchesTest, aDisabledButtonOrOneInAContainerWithoutTouchesGetsNoAction) {
    int taps = 0;
    auto button = addButton({20, 100, 100, 44}, &taps);
    button->setEnabled(false);
    // A disabled button still takes the touch, but it runs no action.
    EXPECT_TRUE(ui.tap(button));
    EXPECT_EQ(taps, 0);
    button->setEnabled(true);
    content->setUserInteractionEnabled(false);
    // A container that takes no touches hides its subviews from hit-testing.
    EXPECT_FALSE(ui.tap(button));
    EXPECT_EQ(taps, 0);
}

TEST_F(TouchesTest, aRecognisedTapKeepsTheTouchFromTheControlsBelowUnlessItMayNotBegin) {
    int taps = 0;
    int recognised = 0;
    auto button = addButton({20, 100, 100, 44}, &taps);
    auto recognizer = std::make_shared<TapGestureRecognizer>();
    recognizer->addAction([&](const Sender& sender) {
        auto r = std::any_cast<std::shared_ptr<GestureRecognizer>>(sender);
        EXPECT_EQ(r->state(), GestureRecognizerState::Ended);
        // The tap lands on the button's centre, so in content's coordinates it is (70, 122).
        EXPECT_EQ(r->locationInView(content), Point(70, 122));
        ++recognised;
    });
    content->addGestureRecognizer(recognizer);
    bool allowed = true;
    recognizer->setShouldBeginHandler([&](GestureRecognizer&) { return allowed; });

    EXPECT_TRUE(ui.tap(button));
    EXPECT_EQ(recognised, 1);
    // The recognised tap consumes the touch, so the button's action does not run.
    EXPECT_EQ(taps, 0);
    allowed = false;
    // When shouldBegin says no, the recognizer stays out, and the touch goes on to the button.
    EXPECT_TRUE(ui.tap(button));
    EXPECT_EQ(recognised, 1);
    EXPECT_EQ(taps, 1);
}

TEST_F(TouchesTest, aDragGoesThroughBeganChangedAndEndedWithItsTranslation) {
    auto area = std::make_shared<View>(Rect(0, 100, 320, 200));
    content->addSubview(area);
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<std::pair<GestureRecognizerState, double>> seen;
    pan->addAction([&](const Sender&) { seen.emplace_back(pan->state(), pan->translationInView(area).x); });
    area->addGestureRecognizer(pan);
    EXPECT_TRUE(ui.panFrom({10, 150}, {100, 0}));
    // The driver's drag yields five callbacks: Began at 25 points, Changed in between, Ended at
    // the full 100.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen.front(), std::make_pair(GestureRecognizerState::Began, 25.0));
    EXPECT_EQ(seen[2].first, GestureRecognizerState::Changed);
    EXPECT_EQ(seen.back(), std::make_pair(GestureRecognizerState::Ended, 100.0));
    // A start at y 50 lies above the area's 100..300 band.
    EXPECT_FALSE(ui.panFrom({10, 50}, {100, 0})) << "nothing recognises drags outside the area";
}

TEST_F(TouchesTest, typingGoesToTheFocusedFieldAndReturnAsksItsDelegate) {
    struct Delegate : TextFieldDelegate {
        bool textFieldShouldReturn(const std::shared_ptr<TextField>& field) override {
            returned.push_back(field->text());
            return true;
        }
        std::vector<std::string> returned;
    };
    auto delegate = std::make_shared<Delegate>();
    auto name = std::make_shared<TextField>(Rect(20, 100, 200, 30));
    auto password = std::make_shared<TextField>(Rect(20, 150, 200, 30));
    password->setSecureTextEntry(true);
    name->setDelegate(delegate);
    password->setDelegate(delegate);
    content->addSubview(name);
    content->addSubview(password);

    int shown = 0;
    int hidden = 0;
    // Only an identity token for the observers; its value is unused.
    auto observer = std::make_shared<int>(0);
    NotificationCenter::defaultCenter().addObserver(observer, kKeyboardWillShowNotification,
                                                    [&](const Notification&) { ++shown; });
    NotificationCenter::defaultCenter().addObserver(observer, kKeyboardWillHideNotification,
                                                    [&](const Notification&) { ++hidden; });

    EXPECT_TRUE(ui.typeText(name, "anna "));
    EXPECT_TRUE(name->isFirstResponder());
    // The third argument presses return, so only the password reaches the delegate; typing into it
    // also moves the focus away from the name field.
    EXPECT_TRUE(ui.typeText(password, "s3cret", true));
    EXPECT_FALSE(name->isFirstResponder());
    EXPECT_EQ(name->text(), "anna ") << "nothing is trimmed";
    EXPECT_EQ(delegate->returned, std::vector<std::string>{"s3cret"});
    // Six bullets stand for the six typed characters.
    EXPECT_TRUE(ui.isShowingText("••••••")) << "a secure field shows no text";
    EXPECT_FALSE(ui.isShowingText("s3cret"));
    EXPECT_EQ(shown, 1) << "the keyboard stays up while the focus moves between fields";

    // insertText refuses typing because the name field lost the focus to the password field.
    EXPECT_FALSE(name->insertText("x")) << "a field without the focus takes no typing";
    content->endEditing(true);
    EXPECT_FALSE(password->isFirstResponder());
    EXPECT_FALSE(ui.window()->isKeyboardVisible());
    EXPECT_EQ(hidden, 1);
}

TEST_F(TouchesTest, endEditingWithForceOverridesAFieldThatRefusesToLetGo) {
    struct Stubborn : TextFieldDelegate {
        bool textFieldShouldEndEditing(const std::shared_ptr<TextField>&) override { return false; }
    };
    auto delegate = std::make_shared<Stubborn>();
    auto field = std::make_shared<TextField>(Rect(20, 100, 200, 30));
    field->setDelegate(delegate);
    content->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Without force the delegate's refusal wins, endEditing returns false, and the field keeps the
    // focus.
    EXPECT_FALSE(content->endEditing(false));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(content->endEditing(true));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TouchesTest, alertButtonsHaveTheCancelButtonFirstAndAlertsWaitTheirTurn) {
    struct Delegate : AlertViewDelegate {
        void alertView(const std::shared_ptr<AlertView>& alert, long index) override {
            clicks.push_back(alert->title() + " " + std::to_string(index));
        }
        std::vector<std::string> clicks;
    };
    auto delegate = std::make_shared<Delegate>();
    auto first = std::make_shared<AlertView>("Confirmation", "Are you sure?", delegate, "Cancel",
                                             std::vector<std::string>{"Log out"});
    auto second =
        std::make_shared<AlertView>("Second", "", delegate, std::nullopt, std::vector<std::string>{"OK"});
    // The cancel button takes index 0 and the other buttons follow it.
    EXPECT_EQ(first->cancelButtonIndex(), 0);
    EXPECT_EQ(first->firstOtherButtonIndex(), 1);
    // With no cancel button the index is -1, and the first other button becomes index 0.
    EXPECT_EQ(second->cancelButtonIndex(), -1);
    first->show();
    second->show();
    EXPECT_TRUE(ui.isShowingText("Are you sure?"));
    // Alerts queue: the second waits until the first is dismissed.
    EXPECT_FALSE(ui.isShowingText("Second"));

    EXPECT_TRUE(ui.tapAlertButton("Log out"));
    EXPECT_EQ(ui.visibleAlert(), second);
    EXPECT_TRUE(ui.isShowingText("Second"));
    EXPECT_TRUE(ui.tapAlertButton("OK"));
    // Each click reports the alert's title and the index of the button.
    EXPECT_EQ(delegate->clicks, (std::vector<std::string>{"Confirmation 1", "Second 0"}));
    EXPECT_EQ(ui.visibleAlert(), nullptr);
    EXPECT_FALSE(ui.isShowingText("Confirmation"));
}

TEST_F(TouchesTest, anAlertKeepsTouchesFromTheScreenBelow) {
    int taps = 0;
    auto button = addButton({20, 100, 100, 44}, &taps);
    std::make_shared<AlertView>("Alert", "", nullptr, "Cancel", std::vector<std::string>{})->show();
    // The alert blocks touches to the screen below until it is dismissed.
    EXPECT_FALSE(ui.tap(button));
    EXPECT_TRUE(ui.tapAlertButton("Cancel"));
    EXPECT_TRUE(ui.tap(button));
    EXPECT_EQ(taps, 1);
}
