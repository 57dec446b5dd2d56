#include "tests/support/UiDriver.h"

#include "platform/ui/AlertView.h"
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

    EXPECT_FALSE(sendText(window, "a")) << "nothing has the focus";
    EXPECT_FALSE(sendKey(window, Key::Backspace));
    EXPECT_FALSE(sendKey(window, Key::Return));

    EXPECT_TRUE(sendKey(window, Key::Tab));
    EXPECT_TRUE(name->isFirstResponder()) << "the first tab focuses the first field";
    EXPECT_TRUE(sendText(window, "demx"));
    EXPECT_TRUE(sendKey(window, Key::Backspace));
    EXPECT_TRUE(sendText(window, "o"));
    EXPECT_EQ(name->text(), "demo");

    EXPECT_TRUE(sendKey(window, Key::Tab));
    EXPECT_TRUE(password->isFirstResponder()) << "hidden and disabled fields are skipped";
    EXPECT_TRUE(sendText(window, "pw"));
    EXPECT_EQ(password->text(), "pw");
    EXPECT_EQ(name->text(), "demo");
    EXPECT_TRUE(sendKey(window, Key::Tab));
    EXPECT_TRUE(name->isFirstResponder()) << "tab wraps round";
    EXPECT_TRUE(sendKey(window, Key::BackTab));
    EXPECT_TRUE(password->isFirstResponder());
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
    ui.runUntilIdle();
    EXPECT_EQ(navigation->topViewController(), second);

    auto alert = std::make_shared<AlertView>("Title", "Message", nullptr, std::string("OK"), std::vector<std::string>{});
    alert->show();
    ui.runUntilIdle();
    EXPECT_FALSE(sendKey(window, Key::Escape)) << "an alert keeps the screen below it";
    EXPECT_EQ(navigation->topViewController(), second);
    ASSERT_TRUE(ui.tapAlertButton("OK"));

    EXPECT_TRUE(sendKey(window, Key::Escape));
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
    EXPECT_TRUE(sendKey(window, Key::Escape));
    EXPECT_EQ(backs, 1);

    // Two items there are no back button.
    second->navigationItem()->setLeftBarButtonItems(
        {BarButtonItem::withTitle("A", BarButtonItemStyle::Plain, TargetAction::make([](const Sender&) {})),
         BarButtonItem::withTitle("B", BarButtonItemStyle::Plain, TargetAction::make([](const Sender&) {}))});
    ui.runUntilIdle();
    EXPECT_FALSE(sendKey(window, Key::Escape));
    EXPECT_EQ(backs, 1);
}
