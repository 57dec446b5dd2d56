/*
 * Sends text and keys to the window through sendText and sendKey, and checks where they land: in
 * the focused field, in tab order, as back or cancel on escape, and in an alert that takes every
 * key. Each SetUp shows a plain root screen in the UiDriver's window, and addField puts fields
 * into its view; some tests show a navigation controller of their own instead. Both calls return
 * whether something took the input, and the tests expect false wherever nothing should.
 */
#include "tests/support/UiDriver.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class KeyInputTest : public ::testing::Test {
protected:
    std::shared_ptr<TextField> addField(const Rect& frame) {
        auto field = std::make_shared<TextField>(frame);
        content->addSubview(field);
        return field;
    }
    void SetUp() override {
        // Once shown, root's view is the content the fields are added to.
        ui.show(root);
        content = root->view();
    }

    UiDriver ui;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<View> content;
};

} // namespace

TEST_F(KeyInputTest, keysGoToTheFocusedFieldAndTabWalksTheVisibleFieldsInOrder) {
    auto name = addField({20, 100, 200, 30});
    auto hiddenField = addField({20, 140, 200, 30});
    hiddenField->setHidden(true);
    auto disabled = addField({20, 180, 200, 30});
    disabled->setEnabled(false);
    auto password = addField({20, 220, 200, 30});
    auto& window = *ui.window();

    // With no focused field, typing, backspace and return are all left untaken.
    EXPECT_FALSE(sendText(window, "a")) << "nothing has the focus";
    EXPECT_FALSE(sendKey(window, Key::Backspace));
    EXPECT_FALSE(sendKey(window, Key::Return));

    EXPECT_TRUE(sendKey(window, Key::Tab));
    EXPECT_TRUE(name->isFirstResponder()) << "the first tab focuses the first field";
    // Backspace removes the last character, so "demx", backspace, then "o" give "demo".
    EXPECT_TRUE(sendText(window, "demx"));
    EXPECT_TRUE(sendKey(window, Key::Backspace));
    EXPECT_TRUE(sendText(window, "o"));
    EXPECT_EQ(name->text(), "demo");

    EXPECT_TRUE(sendKey(window, Key::Tab));
    // Tab skips the hidden and the disabled field and goes from name straight to password.
    EXPECT_TRUE(password->isFirstResponder()) << "hidden and disabled fields are skipped";
    EXPECT_TRUE(sendText(window, "pw"));
    EXPECT_EQ(password->text(), "pw");
    EXPECT_EQ(name->text(), "demo");
    EXPECT_TRUE(sendKey(window, Key::Tab));
    EXPECT_TRUE(name->isFirstResponder()) << "tab wraps round";
    EXPECT_TRUE(sendKey(window, Key::BackTab));
    EXPECT_TRUE(password->isFirstResponder());
    // Return is taken by the focused field.
    EXPECT_TRUE(sendKey(window, Key::Return));
    EXPECT_FALSE(sendKey(window, Key::Escape)) << "no back button on screen";
}

TEST_F(KeyInputTest, escapeGoesBackOnlyWhereTheBackButtonCanBeTouched) {
    auto first = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>();
    navigation->setViewControllers({first}, false);
    ui.show(navigation);
    auto& window = *ui.window();
    EXPECT_FALSE(sendKey(window, Key::Escape)) << "the first screen has no back button";

    auto second = std::make_shared<ViewController>();
    navigation->pushViewController(second, false);
    // Running the queue lets the push finish before second is checked as the top.
    ui.runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), second);

    auto alert = std::make_shared<AlertView>("Title", "Message", nullptr, std::string("OK"), std::vector<std::string>{});
    alert->show();
    ui.runUntilIdle();
    // "OK" is the alert's cancel button, so escape closes the alert rather than going back.
    EXPECT_TRUE(sendKey(window, Key::Escape)) << "escape is the alert's own cancel button";
    EXPECT_FALSE(ui.visibleAlert());
    EXPECT_EQ(navigation->topViewController(), second) << "an alert keeps the screen below it";

    EXPECT_TRUE(sendKey(window, Key::Escape));
    // Escape now acts as the back button; advancing the manual clock by a second lets the pop
    // finish.
    ui.advance(1.0);
    EXPECT_EQ(navigation->topViewController(), first);
}

TEST_F(KeyInputTest, escapeTapsTheLeftItemThatAPushedScreenShowsInPlaceOfTheBackButton) {
    int menus = 0;
    int backs = 0;
    auto first = std::make_shared<ViewController>();
    first->navigationItem()->setLeftBarButtonItem(
        BarButtonItem::withTitle("Menu", BarButtonItemStyle::Plain, TargetAction::make([&menus](const Sender&) { ++menus; })));
    auto navigation = std::make_shared<NavigationController>();
    navigation->setViewControllers({first}, false);
    ui.show(navigation);
    auto& window = *ui.window();
    EXPECT_FALSE(sendKey(window, Key::Escape)) << "the first screen's left item is no back button";
    EXPECT_EQ(menus, 0);

    auto second = std::make_shared<ViewController>();
    second->navigationItem()->setLeftBarButtonItem(
        BarButtonItem::withTitle("Back", BarButtonItemStyle::Plain, TargetAction::make([&backs](const Sender&) { ++backs; })));
    navigation->pushViewController(second, false);
    ui.runUntilIdle();
    // On a pushed screen, a single left item counts as the back button, and escape taps it.
    EXPECT_TRUE(sendKey(window, Key::Escape));
    EXPECT_EQ(backs, 1);

    // Two items there are no back button.
    second->navigationItem()->setLeftBarButtonItems(
        {BarButtonItem::withTitle("A", BarButtonItemStyle::Plain, TargetAction::make([](const Sender&) {})),
         BarButtonItem::withTitle("B", BarButtonItemStyle::Plain, TargetAction::make([](const Sender&) {}))});
    ui.runUntilIdle();
    // Once there are two left items, escape takes neither of them.
    EXPECT_FALSE(sendKey(window, Key::Escape));
    EXPECT_EQ(backs, 1);
}

namespace {

// Records the buttons that an alert was closed with.
class RecordingAlertDelegate : public AlertViewDelegate {
public:
    void alertView(const std::shared_ptr<AlertView>&, long buttonIndex) override {
        pressed.push_back(buttonIndex);
    }
    std::vector<long> pressed;
};

} // namespace

// An alert up takes every key: return presses its preferred button (the first other button, or
// the cancel button alone), escape its cancel button; an alert without one stays up. The field
// below keeps its text.
TEST_F(KeyInputTest, anAlertTakesTheKeysReturnIsItsPreferredButtonAndEscapeItsCancel) {
    auto field = addField({20, 100, 200, 30});
    // Focused with "ab" before any alert; every case checks that the text and the focus are still
    // there afterwards.
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(sendText(*ui.window(), "ab"));
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        Key key;
        long pressed; // -1: the alert stays up
    };
    // The cancel button has index 0 and the others follow it; without a cancel the first other is
    // 0. So "Cancel" and "Log out" with return give 1, while "Yes" and "No" with return give 0.
    const Case cases[] = {
        {"cancel and one other, return", "Cancel", {"Log out"}, Key::Return, 1},
        {"cancel and one other, escape", "Cancel", {"Log out"}, Key::Escape, 0},
        {"cancel and two others, return", "Cancel", {"Map", "Satellite"}, Key::Return, 1},
        {"cancel alone, return", "OK", {}, Key::Return, 0},
        {"cancel alone, escape", "OK", {}, Key::Escape, 0},
        {"no cancel, return", std::nullopt, {"Yes", "No"}, Key::Return, 0},
        {"no cancel, escape", std::nullopt, {"Yes", "No"}, Key::Escape, -1},
        {"backspace", "Cancel", {"Log out"}, Key::Backspace, -1},
        {"tab", "Cancel", {"Log out"}, Key::Tab, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<RecordingAlertDelegate>();
        auto alert = std::make_shared<AlertView>("Title", "Message", delegate, c.cancel, c.others);
        alert->show();
        ui.runUntilIdle();
        // Typing goes nowhere while an alert is up.
        EXPECT_FALSE(sendText(*ui.window(), "c")) << "typing does not reach the field below";
        // Every key is taken, even backspace and tab, which press nothing.
        EXPECT_TRUE(sendKey(*ui.window(), c.key));
        if (c.pressed < 0) {
            EXPECT_TRUE(delegate->pressed.empty());
            EXPECT_EQ(ui.visibleAlert(), alert);
            // Removes the alert that stayed up, so the next case starts with none.
            AlertView::removeAll();
        } else {
            EXPECT_EQ(delegate->pressed, std::vector<long>{c.pressed});
            EXPECT_FALSE(ui.visibleAlert());
        }
        EXPECT_EQ(field->text(), "ab");
        EXPECT_TRUE(field->isFirstResponder());
    }
}

// A presented sheet closes by the Cancel item on the left of its bar, as a tap on it does; other
// left items are not taken for it.
TEST_F(KeyInputTest, escapeTapsTheCancelItemOfASheet) {
    int cancels = 0;
    auto page = std::make_shared<ViewController>();
    // A system Cancel item is what escape looks for on a sheet.
    page->navigationItem()->setLeftBarButtonItem(BarButtonItem::withBarButtonSystemItem(
        BarButtonSystemItem::Cancel, TargetAction::make([&](const Sender&) { ++cancels; })));
    auto sheet = std::make_shared<NavigationController>();
    sheet->setViewControllers({page}, false);
    // Presented as a form sheet over the root, so escape has to find the cancel item on the
    // sheet's own bar.
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    root->presentViewController(sheet, false);
    ui.runUntilIdle();
    EXPECT_TRUE(sendKey(*ui.window(), Key::Escape));
    EXPECT_EQ(cancels, 1);

    // A Done item in the same place is not taken for cancel, so escape does nothing and the count
    // stays 1.
    page->navigationItem()->setLeftBarButtonItem(BarButtonItem::withBarButtonSystemItem(
        BarButtonSystemItem::Done, TargetAction::make([&](const Sender&) { ++cancels; })));
    ui.runUntilIdle();
    EXPECT_FALSE(sendKey(*ui.window(), Key::Escape));
    EXPECT_EQ(cancels, 1);
}
