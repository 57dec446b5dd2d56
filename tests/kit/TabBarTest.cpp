/*
 * Tests the tab bar's selection, item layout and per-state title looks on a 320-point-wide bar of
 * three items. The fixture attaches a recording delegate after the items are set, so setup leaves
 * its log empty. Each delegate call logs the tapped item together with the selection the bar
 * reports at that moment. That shows whether the bar updates its selection before telling the
 * delegate. Taps go through kitdriver only after the bar sits on a shown screen; setSelectedItem
 * and tapItem are called directly.
 */
#include "KitFixture.h"

#include "platform/ui/Control.h"
#include "platform/ui/TabBar.h"

#include <gmock/gmock.h>

using namespace platform;
using ::testing::ElementsAre;

namespace {

class Delegate : public TabBarDelegate {
public:
    // The item told of, and the item that was selected when the call came.
    std::vector<std::pair<std::string, std::string>> calls;

    void tabBarDidSelectItem(const std::shared_ptr<TabBar>& bar,
                             const std::shared_ptr<TabBarItem>& item) override {
        // An empty string stands for no selection, so a logged pair ("Map", "Map") proves the bar
        // had already selected the tapped item when it called.
        calls.emplace_back(item->title(), bar->selectedItem() ? bar->selectedItem()->title() : "");
    }
};

class TabBarTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        bar = std::make_shared<TabBar>(Rect(0.0, 519.0, 320.0, TabBar::kHeight));
        for (const char* title : {"Info", "Live", "Map"})
            items.push_back(std::make_shared<TabBarItem>(title, nullptr, nullptr));
        bar->setItems(items);
        delegate = std::make_shared<Delegate>();
        bar->setDelegate(delegate);
    }

    std::shared_ptr<TabBar> bar;
    std::vector<std::shared_ptr<TabBarItem>> items;
    std::shared_ptr<Delegate> delegate;
};

} // namespace

TEST_F(TabBarTest, selectionFromCodeTellsNothingButATapDoes) {
    bar->setSelectedItem(items[0]);
    EXPECT_EQ(bar->selectedItem(), items[0]);
    EXPECT_TRUE(delegate->calls.empty());

    auto screen = std::make_shared<ViewController>();
    screen->view()->addSubview(bar);
    show(screen);
    ASSERT_TRUE(kitdriver::tapTabItem(bar, 2));
    ASSERT_TRUE(kitdriver::tapTabItem(bar, 2)); // the selected item tells again
    EXPECT_THAT(delegate->calls, ElementsAre(std::pair<std::string, std::string>{"Map", "Map"},
                                             std::pair<std::string, std::string>{"Map", "Map"}));
    // The two taps on index 2 leave the selection there, and the repeat tap still sent a call.
    EXPECT_EQ(bar->indexOfItem(bar->selectedItem()), 2u);

    // A disabled item takes no tap; an item from elsewhere selects none.
    items[1]->setEnabled(false);
    // tapItem returns false for a disabled item, and the log stays at two calls, so the refused
    // tap tells the delegate nothing.
    EXPECT_FALSE(bar->tapItem(items[1]));
    EXPECT_EQ(delegate->calls.size(), 2u);
    // A new item that is not in the bar clears the selection instead of leaving items[2] selected.
    bar->setSelectedItem(std::make_shared<TabBarItem>());
    EXPECT_FALSE(bar->selectedItem());
}

TEST_F(TabBarTest, keepsTheSelectionAcrossNewItemsThatHoldIt) {
    bar->setSelectedItem(items[1]);
    bar->setItems({items[1], items[2]});
    EXPECT_EQ(bar->selectedItem(), items[1]);
    // Two items share the 320-point width, so the second starts at x 160 with width 160; the frame
    // is relative to the bar, hence y 0.
    EXPECT_EQ(bar->frameForItem(items[2]), Rect(160.0, 0.0, 160.0, TabBar::kHeight));
    bar->setItems({items[0]});
    // items[1] is no longer among the items, so the selection is dropped.
    EXPECT_FALSE(bar->selectedItem());
}

TEST_F(TabBarTest, titleLooksComeFromTheAppearanceProxyUnlessOwn) {
    TitleTextAttributes white;
    white.foregroundColor = Color::whiteColor();
    TitleTextAttributes dark;
    dark.foregroundColor = Color::colorWithRed(0.23, 0.29, 0.35, 1.0);
    // The proxy values are set per control state and read back through each item that has no
    // attributes of its own.
    TabBarItem::appearance().setTitleTextAttributes(white, ControlStateNormal);
    TabBarItem::appearance().setTitleTextAttributes(dark, ControlStateSelected);
    EXPECT_EQ(items[0]->titleTextAttributesForState(ControlStateNormal), white);
    EXPECT_EQ(items[0]->titleTextAttributesForState(ControlStateSelected), dark);

    TitleTextAttributes own;
    own.foregroundColor = Color::redColor();
    items[0]->setTitleTextAttributes(own, ControlStateNormal);
    EXPECT_EQ(items[0]->titleTextAttributesForState(ControlStateNormal), own);
    // An item's own attributes cover only that item and that state; items[1] still gets the
    // proxy's white.
    EXPECT_EQ(items[1]->titleTextAttributesForState(ControlStateNormal), white);
    // No attributes were set for the highlighted state, on the proxy or on the item, so the lookup
    // gives an empty result.
    EXPECT_FALSE(items[1]->titleTextAttributesForState(ControlStateHighlighted));
}
