/*
 * Tests the view tree: the superview and window links of views built in constructors, moving
 * subviews, depth-first tag lookup, autoresizing, deferred layout, clock-driven animation of
 * presentation values, the navigation bar appearance proxy, and sizing of screens in a navigation
 * stack. Local helpers give a view that counts layout passes, a table cell that builds its
 * subviews in its constructor, and a panel that builds a label, a button and a table and serves as
 * that table's data source and delegate. Tests that need a window or a clock make a UiDriver;
 * tree-only tests use bare views.
 */
#include "tests/support/UiDriver.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// layoutSubviews only counts passes and does not call the base class, so the tests can see exactly
// how many layout passes ran.
class CountingView : public View {
public:
    using View::View;
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
};

// A cell that makes its own subviews, as a cell class with outlets does.
class BadgeCell : public TableViewCell {
public:
    // The subviews go into contentView, not into the cell itself, so the test can check the chain
    // label → contentView → cell. The tap recognizer is attached to badge, so its view() points at
    // badge.
    BadgeCell(TableViewCellStyle style, std::string identifier)
        : TableViewCell(style, std::move(identifier)) {
        name = std::make_shared<Label>(Rect(10, 0, 200, 44));
        contentView()->addSubview(name);
        badge = std::make_shared<View>(Rect(220, 0, 40, 44));
        badgeTap = std::make_shared<TapGestureRecognizer>();
        badge->addGestureRecognizer(badgeTap);
        contentView()->addSubview(badge);
    }
    std::shared_ptr<Label> name;
    std::shared_ptr<View> badge;
    std::shared_ptr<TapGestureRecognizer> badgeTap;
};

// A custom view whose whole subtree, a table among it, is made in its constructor.
class PanelView : public View, public TableViewDataSource, public TableViewDelegate {
public:
    // Builds the whole subtree before the panel is in any window. The button action captures this,
    // so presses counts on this panel. The table gets its data source and delegate from the test
    // after make_shared, because both take a shared pointer to the panel.
    PanelView() : View(Rect(0, 0, 320, 400)) {
        title = std::make_shared<Label>(Rect(0, 0, 320, 40));
        title->setText("Panel");
        addSubview(title);
        button = std::make_shared<Button>(Rect(0, 40, 320, 40));
        button->setTitle("Press", ControlStateNormal);
        button->addAction([this](const Sender&) { ++presses; }, ControlEventTouchUpInside);
        addSubview(button);
        table = std::make_shared<TableView>(Rect(0, 100, 320, 300));
        // Lets dequeueReusableCell with "Badge" hand back a BadgeCell, which the cast in the data
        // source relies on.
        table->registerCellClass<BadgeCell>("Badge");
        addSubview(table);
    }
    // Three rows, whatever the section.
    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return 3; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
                                                                  const IndexPath& indexPath) override {
        // The registration in the constructor is what makes this return a BadgeCell with its name
        // label.
        auto cell = tableView->dequeueReusableCell<BadgeCell>("Badge");
        cell->name->setText("Row " + std::to_string(indexPath.row));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<TableView>&,
                                          const IndexPath& indexPath) override {
        // Records each selected row, in order.
        selected.push_back(indexPath.row);
    }
    std::shared_ptr<Label> title;
    std::shared_ptr<Button> button;
    std::shared_ptr<TableView> table;
    int presses = 0;
    std::vector<long> selected;
};

} // namespace

TEST(ViewTree, aViewBuildsItsSubtreeInItsConstructor) {
    UiDriver ui;
    auto screen = std::make_shared<ViewController>();
    ui.show(screen);
    auto panel = std::make_shared<PanelView>();
    EXPECT_EQ(panel->title->superview().get(), panel.get());
    EXPECT_EQ(panel->table->superview().get(), panel.get());
    // These need the panel as a shared pointer, so they are set after construction rather than
    // inside it.
    panel->table->setDataSource(panel);
    panel->table->setDelegate(panel);
    // Adding the panel to an on-screen view gives the whole subtree its window.
    screen->view()->addSubview(panel);
    // Lets deferred work, such as layout, run before the checks.
    ui.runUntilIdle();

    EXPECT_EQ(panel->title->window().get(), ui.window().get());
    EXPECT_TRUE(ui.isShowingText("Panel"));
    ASSERT_TRUE(ui.tap(panel->button));
    EXPECT_EQ(panel->presses, 1);

    // Asks for the cell of row 1; the "Row 1" text and the selection of {1} both show that is the
    // row reached.
    auto cell = std::dynamic_pointer_cast<BadgeCell>(panel->table->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->name->superview().get(), cell->contentView().get());
    EXPECT_EQ(cell->contentView()->superview().get(), cell.get());
    EXPECT_EQ(cell->badgeTap->view().get(), cell->badge.get());
    EXPECT_TRUE(ui.isShowingText("Row 1"));
    // A tap on the label inside the cell still selects that row.
    ASSERT_TRUE(ui.tap(cell->name));
    EXPECT_EQ(panel->selected, std::vector<long>{1}) << "the table made in a constructor takes taps";

    // The links end with the superview: nothing points at a released view.
    auto orphan = panel->title;
    // Kept alive past the cell so the test can see that its view link clears when the cell goes.
    auto recognizer = cell->badgeTap;
    // orphan survives through the test's own reference. Its superview, the panel, is released, so
    // its superview and window links must be empty.
    panel->removeFromSuperview();
    cell.reset();
    panel.reset();
    ui.runUntilIdle();
    EXPECT_EQ(orphan->superview(), nullptr);
    EXPECT_EQ(orphan->window(), nullptr);
    EXPECT_EQ(recognizer->view(), nullptr);
}

// viewWithTag searches depth-first, so 123 is found under a; a missing tag gives null. addSubview
// on a view that already has a superview moves it there.
TEST(ViewTree, subviewsMoveBetweenSuperviewsAndTagsAreFoundDepthFirst) {
    auto root = std::make_shared<View>();
    auto a = std::make_shared<View>();
    auto b = std::make_shared<View>();
    auto deep = std::make_shared<Label>();
    deep->setTag(123);
    b->setTag(7);
    root->addSubview(a);
    root->addSubview(b);
    a->addSubview(deep);
    EXPECT_EQ(root->viewWithTag(123), deep);
    EXPECT_EQ(root->viewWithTag(7), b);
    EXPECT_EQ(root->viewWithTag(99), nullptr);

    // deep moves from a to b, so a is left with no subviews.
    b->addSubview(deep);
    EXPECT_TRUE(a->subviews().empty());
    EXPECT_EQ(deep->superview(), b);
    root->addSubview(a);
    EXPECT_EQ(root->subviews().back(), a) << "adding again brings it to the front";
    // root is an ancestor of a, so this is refused and root stays without a superview.
    a->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr) << "a view cannot go inside its own subview";
}

TEST(ViewTree, autoresizingFollowsTheSuperviewsSize) {
    auto parent = std::make_shared<View>(Rect(0, 0, 300, 400));
    struct Case {
        unsigned mask;
        Rect expected;
    };
    // The parent grows from 300×400 to 400×500, so +100 in each direction. The child starts at
    // (10, 20, 100, 50), leaving right margin 300 − 110 = 190. Fixed: unchanged. Flexible size:
    // width 200 and height 150. Flexible left margin: x = 10 + 100 = 110.
    const Case cases[] = {
        {AutoresizingNone, {10, 20, 100, 50}},
        {AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, {10, 20, 200, 150}},
        {AutoresizingFlexibleLeftMargin, {110, 20, 100, 50}},
        // The change is shared in proportion to the width (100) and the right margin (190).
        {AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin, {10, 20, 100 + 100.0 * 100 / 290, 50}},
    };
    // Every child starts at the same frame, so only the mask explains the differences after the
    // resize.
    std::vector<std::shared_ptr<View>> children;
    for (const auto& c : cases) {
        auto child = std::make_shared<View>(Rect(10, 20, 100, 50));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        children.push_back(child);
    }
    parent->setFrame({0, 0, 400, 500});
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(children[i]->frame(), cases[i].expected);
    }
}

TEST(ViewTree, layoutRunsOnceAfterTheCurrentWorkForViewsOnScreen) {
    UiDriver ui;
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto view = std::make_shared<CountingView>(Rect(0, 0, 100, 100));
    root->view()->addSubview(view);
    EXPECT_EQ(view->layouts, 0) << "not inside the call";
    ui.runUntilIdle();
    EXPECT_EQ(view->layouts, 1);
    // Three requests — a frame size change, setNeedsLayout and a bounds change — before the next
    // idle point.
    view->setFrame({0, 0, 200, 100});
    view->setNeedsLayout();
    view->setBounds({0, 40, 200, 100});
    ui.runUntilIdle();
    EXPECT_EQ(view->layouts, 2) << "several requests make one layout";
    view->setNeedsLayout();
    // layoutIfNeeded runs a pending layout at once, without waiting for idle.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 3);
    // The frame sits at (0, 0) and the bounds origin is (0, 40), so the view's point (0, 40) maps
    // to (0, 0) in the root view.
    EXPECT_EQ(view->convertPointToView({0, 40}, root->view().get()), Point(0, 0))
        << "the bounds' origin scrolls the content";
}

// The model frame and alpha change at once, while the presentation values move along the linear
// curve by the driver's clock. The completion gets true after the full second. At 0.25 s, x = 0 +
// 100 × 0.25 = 25 and alpha = 1 − 0.25 = 0.75.
TEST(ViewTree, animationsMoveThePresentationByTheClockAndCompleteAfterwards) {
    UiDriver ui;
    auto view = std::make_shared<View>(Rect(0, 0, 100, 100));
    bool finished = false;
    View::animateWithDuration(
        1.0, 0.0, AnimationOptions{AnimationCurve::Linear},
        [&] {
            view->setFrame({100, 0, 100, 100});
            view->setAlpha(0.0);
        },
        [&](bool done) { finished = done; });
    EXPECT_EQ(view->frame(), Rect(100, 0, 100, 100)) << "the model takes the new values at once";
    EXPECT_EQ(view->presentationFrame(), Rect(0, 0, 100, 100));
    EXPECT_TRUE(view->hasRunningAnimations());
    ui.advance(0.25);
    EXPECT_NEAR(view->presentationFrame().minX(), 25.0, 1e-6);
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-6);
    EXPECT_FALSE(finished);
    // The small margin makes sure the two steps reach the full duration in floating point.
    ui.advance(0.75 + 1e-6);
    EXPECT_TRUE(finished);
    EXPECT_FALSE(view->hasRunningAnimations());
    EXPECT_EQ(view->presentationFrame(), view->frame());

    view->setFrame({5, 5, 10, 10});
    EXPECT_EQ(view->presentationFrame(), Rect(5, 5, 10, 10)) << "a change outside a block is not animated";
}

// Values set on NavigationBar::appearance() apply only to bars created afterwards. before is made
// first to show that earlier bars keep their defaults.
TEST(ViewTree, navigationBarsMadeAfterTheProxyIsSetTakeItsLooks) {
    UiDriver ui;
    const Color barColor = Color::colorWithRed(0.67, 0.76, 0.80, 1.0);
    auto before = std::make_shared<NavigationController>();
    auto& proxy = NavigationBar::appearance();
    proxy.setBarTintColor(barColor);
    proxy.setTintColor(Color::whiteColor());
    proxy.setTitleTextAttributes({Color::whiteColor(), std::nullopt});
    auto shadow = Image::imageWithColor(Color::blackColor(), {1, 1});
    proxy.setShadowImage(shadow);
    proxy.setBackgroundImage(Image::imageWithColor(barColor, {1, 1}), BarMetrics::Default);
    proxy.setTranslucent(false);

    // Made after the proxy was configured, so its bar takes every value the proxy was given.
    auto after = NavigationController::withRootViewController(std::make_shared<ViewController>());
    const auto& bar = *after->navigationBar();
    EXPECT_EQ(bar.barTintColor(), barColor);
    EXPECT_EQ(bar.tintColor(), Color::whiteColor());
    EXPECT_EQ(bar.titleTextAttributes().foregroundColor, Color::whiteColor());
    EXPECT_EQ(bar.shadowImage(), shadow);
    ASSERT_TRUE(bar.backgroundImageForBarMetrics(BarMetrics::Default));
    EXPECT_EQ(bar.backgroundImageForBarMetrics(BarMetrics::Default)->fillColor(), barColor);
    EXPECT_EQ(bar.backIndicatorImage(), nullptr) << "what the proxy was not told keeps the default";
    EXPECT_FALSE(bar.isTranslucent());

    const auto& old = *before->navigationBar();
    EXPECT_EQ(old.barTintColor(), std::nullopt) << "bars made before keep their looks";
    EXPECT_TRUE(old.isTranslucent());
}

// On "pad" the window is 768×1024 and the bar is 64 points tall, so the page fills (0, 64, 768,
// 960). Narrowing the navigation view to 468 narrows both the page and the bar. The page keeps x =
// 0 because its frame is in the navigation view's coordinates.
TEST(ViewTree, screensInANavigationStackFollowItsSize) {
    UiDriver ui;
    ui.useDevice("pad");
    auto page = std::make_shared<ViewController>();
    auto navigation = NavigationController::withRootViewController(page);
    ui.show(navigation);
    EXPECT_EQ(page->view()->frame(), Rect(0, 64, 768, 1024 - 64));
    navigation->view()->setFrame({300, 0, 468, 1024});
    EXPECT_EQ(page->view()->frame(), Rect(0, 64, 468, 1024 - 64));
    EXPECT_EQ(navigation->navigationBar()->frame().width(), 468);
}
