#include "KitFixture.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>

using namespace platform;
using ::testing::ElementsAre;

namespace {

// A list of numbered rows that records what the table asks of it.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    long count = 0;
    std::optional<double> height;
    std::optional<double> estimate;
    std::vector<long> built;
    std::vector<long> heightsAsked;
    std::function<void(long row)> onBuild;
    std::vector<std::pair<long, std::optional<IndexPath>>> selections;

    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return count; }

    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table,
                                                                  const IndexPath& indexPath) override {
        built.push_back(indexPath.row);
        if (onBuild)
            onBuild(indexPath.row);
        auto cell = table->dequeueReusableCellWithIdentifier("Cell");
        cell->textLabel()->setText("row " + std::to_string(indexPath.row));
        return cell;
    }

    std::optional<double> tableViewHeightForRowAtIndexPath(const std::shared_ptr<TableView>&,
                                                           const IndexPath& indexPath) override {
        heightsAsked.push_back(indexPath.row);
        return height;
    }

    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(const std::shared_ptr<TableView>&,
                                                                    const IndexPath&) override {
        return estimate;
    }

    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<TableView>& table,
                                          const IndexPath& indexPath) override {
        selections.emplace_back(indexPath.row, table->indexPathForSelectedRow());
    }
};

class TableViewTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        rows = std::make_shared<Rows>();
        table = std::make_shared<TableView>(Rect(0.0, 0.0, 320.0, 200.0));
        table->setRowHeight(50.0);
        table->registerCellClass("Cell");
        table->setDataSource(rows);
        table->setDelegate(rows);
    }

    // The table on a screen of a visible window, after its first layout there.
    void putOnScreen() {
        auto screen = std::make_shared<ViewController>();
        screen->view()->addSubview(table);
        show(screen);
    }

    std::shared_ptr<Rows> rows;
    std::shared_ptr<TableView> table;
};

} // namespace

TEST_F(TableViewTest, buildsCellsOnlyForRowsInView) {
    rows->count = 100;
    putOnScreen();
    EXPECT_THAT(rows->built, ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(kitdriver::visibleRowTexts(table), ElementsAre("row 0", "row 1", "row 2", "row 3"));

    // Scrolling builds only the rows that come into view; half a row in view counts.
    rows->built.clear();
    kitdriver::scrollTable(table, 125.0);
    EXPECT_THAT(rows->built, ElementsAre(4, 5, 6));
    EXPECT_THAT(kitdriver::visibleRowTexts(table), ElementsAre("row 2", "row 3", "row 4", "row 5", "row 6"));
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 0}));

    // A reload builds every row in view again.
    rows->built.clear();
    table->reloadData();
    EXPECT_THAT(rows->built, ElementsAre(2, 3, 4, 5, 6));

    // The offset stays within the content, also when the content shrinks.
    rows->count = 5;
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 50.0);
    kitdriver::scrollTable(table, -1000.0);
    EXPECT_EQ(table->contentOffset().y, 0.0);
}

TEST_F(TableViewTest, buildsRowsAtFirstLayoutOnScreen) {
    rows->count = 3;
    auto screen = std::make_shared<ViewController>();
    screen->view()->addSubview(table);
    EXPECT_TRUE(rows->built.empty());
    show(screen);
    EXPECT_THAT(rows->built, ElementsAre(0, 1, 2));
    // Later layouts build nothing new while the rows stay in view.
    table->setNeedsLayout();
    RunLoop::main().runUntilIdle();
    EXPECT_THAT(rows->built, ElementsAre(0, 1, 2));
}

TEST_F(TableViewTest, reusesCellsByIdentifier) {
    rows->count = 100;
    std::set<TableViewCell*> made;
    int prototypes = 0;
    table->registerCellPrototype("Cell", [&] {
        ++prototypes;
        return std::make_shared<TableViewCell>(TableViewCellStyle::Subtitle);
    });
    rows->onBuild = [&](long) {};
    putOnScreen();
    for (int i = 0; i < 20; ++i)
        kitdriver::scrollTable(table, 50.0);
    for (const auto& cell : table->visibleCells()) {
        EXPECT_EQ(cell->reuseIdentifier(), "Cell");
        EXPECT_EQ(cell->style(), TableViewCellStyle::Subtitle);
    }
    EXPECT_EQ(table->visibleCells().size(), 4u);
    // One cell per row in view, and one more for the row that comes before the first leaves.
    EXPECT_LE(prototypes, 5);

    EXPECT_FALSE(table->dequeueReusableCellWithIdentifier("Unknown"));
    EXPECT_FALSE(Log::capturedLines().empty());
}

TEST_F(TableViewTest, loadingRowAsksForThePageWhenItComesIntoView) {
    // The paging pattern of the list screens: the last row is a loading row while more items
    // exist; building it asks for the next page, whose answer comes later and reloads the table.
    table->setFrame({0.0, 0.0, 320.0, 568.0});
    long held = 0;
    long total = 45;
    bool loading = false;
    std::vector<long> requests;
    rows->onBuild = [&](long row) {
        if (row != held || loading)
            return;
        loading = true;
        requests.push_back(held);
        dispatchMain([&] {
            held += std::min(20L, total - held);
            rows->count = held + (held != total ? 1 : 0);
            loading = false;
            table->reloadData();
        });
    };
    rows->count = 1;
    table->setRowHeight(68.0);
    putOnScreen();
    table->reloadData(); // built again before the answer: no second request
    EXPECT_THAT(requests, ElementsAre(0));

    RunLoop::main().runUntilIdle();
    EXPECT_EQ(table->numberOfRowsInSection(0), 21);
    EXPECT_THAT(requests, ElementsAre(0)); // the loading row is below the view
    kitdriver::scrollTableToBottom(table);
    EXPECT_THAT(requests, ElementsAre(0, 20));
    RunLoop::main().runUntilIdle();
    kitdriver::scrollTableToBottom(table);
    RunLoop::main().runUntilIdle();
    EXPECT_THAT(requests, ElementsAre(0, 20, 40));
    EXPECT_EQ(table->numberOfRowsInSection(0), 45);
}

TEST_F(TableViewTest, answerInsideCellBuildingReloadsAfterThePass) {
    // An answer that arrives while the loading row is being built (and reloads the table there)
    // must not disturb the pass: the reload runs right after it, and the next page is asked for as
    // long as the loading row stays in view.
    long held = 0;
    const long total = 5;
    std::vector<long> requests;
    table->setFrame({0.0, 0.0, 320.0, 400.0});
    rows->onBuild = [&](long row) {
        if (row != held)
            return;
        requests.push_back(held);
        held = std::min(held + 2, total);
        rows->count = held + (held != total ? 1 : 0);
        table->reloadData();
    };
    rows->count = 1;
    putOnScreen();
    EXPECT_THAT(requests, ElementsAre(0, 2, 4));
    EXPECT_THAT(kitdriver::visibleRowTexts(table), ElementsAre("row 0", "row 1", "row 2", "row 3", "row 4"));
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->subviews().size(), 5u);

    // A data source that reloads every time forever is stopped instead of hanging the screen.
    Log::clearCapture();
    rows->onBuild = [&](long) { table->reloadData(); };
    table->reloadData();
    EXPECT_FALSE(Log::capturedLines().empty());
}

TEST_F(TableViewTest, selectionIsRecordedBeforeTheDelegateAndClearedByReload) {
    rows->count = 10;
    auto screen = std::make_shared<ViewController>();
    screen->view()->addSubview(table);
    show(screen);

    ASSERT_TRUE(kitdriver::selectRow(table, 2));
    ASSERT_EQ(rows->selections.size(), 1u);
    EXPECT_EQ(rows->selections[0].first, 2);
    EXPECT_EQ(rows->selections[0].second, (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 2})->isSelected());

    // A row below the view is scrolled to and then tapped.
    ASSERT_TRUE(kitdriver::selectRow(table, 8));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 8}));

    table->reloadData();
    EXPECT_FALSE(table->indexPathForSelectedRow());
    for (const auto& cell : table->visibleCells())
        EXPECT_FALSE(cell->isSelected());

    // A tap on a control inside a cell goes to the control, not to the row.
    bool pressed = false;
    rows->onBuild = [&](long) {};
    auto button = std::make_shared<Button>(Rect(0.0, 0.0, 40.0, 40.0));
    button->addAction([&](const Sender&) { pressed = true; }, ControlEventTouchUpInside);
    auto cell = table->visibleCells().front();
    cell->contentView()->addSubview(button);
    const size_t before = rows->selections.size();
    kitdriver::tapView(button, {20.0, 20.0});
    EXPECT_TRUE(pressed);
    EXPECT_EQ(rows->selections.size(), before);
}

TEST_F(TableViewTest, estimatedHeightsAskExactHeightsOnlyInView) {
    rows->count = 1000;
    rows->estimate = 44.0;
    rows->height = 100.0;
    putOnScreen();
    EXPECT_THAT(rows->heightsAsked, ElementsAre(0, 1));
    EXPECT_THAT(rows->built, ElementsAre(0, 1));
    EXPECT_EQ(table->contentSize().height, 2 * 100.0 + 998 * 44.0);

    // Without estimates every row's height is known at once.
    rows->estimate.reset();
    rows->heightsAsked.clear();
    table->reloadData();
    EXPECT_EQ(rows->heightsAsked.size(), 1000u);
    EXPECT_EQ(table->contentSize().height, 1000 * 100.0);
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 3}), Rect(0.0, 300.0, 320.0, 100.0));
}

TEST_F(TableViewTest, footerStandsBelowTheLastRow) {
    rows->count = 2;
    auto footer = std::make_shared<View>(Rect(0.0, 0.0, 0.0, 0.0));
    table->setTableFooterView(footer);
    table->reloadData();
    EXPECT_EQ(footer->frame(), Rect(0.0, 100.0, 320.0, 0.0));
    EXPECT_EQ(table->contentSize().height, 100.0);
    EXPECT_EQ(footer->superview(), table);
}

TEST_F(TableViewTest, buildsCellsOnlyInAVisibleWindowAndAgainWhenBack) {
    // Out of any window a reload counts the rows but builds nothing.
    rows->count = 10;
    table->reloadData();
    EXPECT_EQ(table->numberOfRowsInSection(0), 10);
    EXPECT_TRUE(rows->built.empty());

    auto list = std::make_shared<ViewController>();
    list->view()->addSubview(table);
    auto navigation = NavigationController::withRootViewController(list);
    auto window = show(navigation);
    EXPECT_THAT(rows->built, ElementsAre(0, 1, 2, 3)) << "built at the first layout on screen";

    struct Case {
        const char* name;
        std::function<void()> cover;
        std::function<void()> uncover;
    };
    const Case cases[] = {
        {"pushed over", [&] { navigation->pushViewController(std::make_shared<ViewController>(), false); },
         [&] { navigation->popViewControllerAnimated(false); }},
        {"pushed over, animated",
         [&] {
             navigation->pushViewController(std::make_shared<ViewController>(), true);
             clock().advance(NavigationController::kTransitionDuration);
         },
         [&] {
             navigation->popViewControllerAnimated(true);
             clock().advance(NavigationController::kTransitionDuration);
         }},
        {"covered by a full-screen presentation",
         [&] { navigation->presentViewController(std::make_shared<ViewController>(), false); },
         [&] { navigation->dismissViewControllerAnimated(false); }},
        {"window hidden", [&] { window->setHidden(true); }, [&] { window->setHidden(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.cover();
        RunLoop::main().runUntilIdle();
        ASSERT_FALSE(table->isInVisibleWindow());
        rows->built.clear();
        rows->count = 20;
        table->reloadData();
        table->setContentOffset({0.0, 100.0});
        table->setNeedsLayout();
        table->layoutIfNeeded();
        RunLoop::main().runUntilIdle();
        EXPECT_TRUE(rows->built.empty()) << "a covered list builds no cells";
        EXPECT_EQ(table->numberOfRowsInSection(0), 20);

        c.uncover();
        RunLoop::main().runUntilIdle();
        EXPECT_THAT(rows->built, ElementsAre(2, 3, 4, 5)) << "built at the first layout back on screen";
        table->setContentOffset({0.0, 0.0});
        rows->count = 10;
        table->reloadData();
    }

    // A list whose screen is gone builds nothing either.
    window->setRootViewController(std::make_shared<ViewController>());
    rows->built.clear();
    table->reloadData();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(rows->built.empty());
}
