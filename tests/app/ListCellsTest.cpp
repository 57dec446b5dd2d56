// The cells that the list screens share: the vehicle row's prototype with its outlets, and the
// loading row, which loads first and then spins.
#include "app/screens/LoadingCell.h"
#include "app/screens/VehicleTableViewCell.h"
#include "app/storyboard/ListCells.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TableView.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A screen with one table whose rows are all loading rows, counting the loads they start.
class LoadingRowsScreen : public ViewController, public TableViewDataSource {
public:
    // Builds a 320 by 480 view with a table filling its bounds and registers the three shared
    // prototypes on it. The screen becomes the table's data source, which needs the screen to be
    // owned by a shared_ptr already, as make_shared does in the tests.
    void loadView() override {
        auto view = std::make_shared<View>(Rect(0, 0, 320, 480));
        table = std::make_shared<TableView>(view->bounds());
        scene::registerLoadingCell(*table);
        scene::registerVehicleCell(*table);
        scene::registerInfoCell(*table);
        table->setRowHeight(LoadingCell::kHeight);
        table->setDataSource(std::static_pointer_cast<LoadingRowsScreen>(shared_from_this()));
        view->addSubview(table);
        setView(view);
    }
    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return rows; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& tableView,
                                                                  const IndexPath&) override {
        // Every build of a row passes a load callback that counts up loads, so the count shows how
        // many times rows were built.
        return LoadingCell::loadingRow(tableView, [this] { ++loads; });
    }

    std::shared_ptr<TableView> table;
    // All rows are loading rows. The screen starts with one row.
    long rows = 1;
    int loads = 0;
};

// Returns null for a null cell. Otherwise it finds the indicator by LoadingCell's tag under the
// cell's content view.
std::shared_ptr<ActivityIndicatorView> indicatorOf(const std::shared_ptr<TableViewCell>& cell) {
    return cell ? std::dynamic_pointer_cast<ActivityIndicatorView>(
                      cell->contentView()->viewWithTag(LoadingCell::kActivityIndicatorTag))
                : nullptr;
}

// Showing the screen builds the single row once, so loads becomes 1 and its indicator spins.
TEST(LoadingRow, loadsEachTimeItIsBuiltAndSpinsItsIndicator) {
    UiDriver ui;
    auto screen = std::make_shared<LoadingRowsScreen>();
    ui.show(screen);
    EXPECT_EQ(screen->loads, 1);
    auto cell = screen->table->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), LoadingCell::kIdentifier);
    auto indicator = indicatorOf(cell);
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isAnimating());

    // A reused cell whose indicator stopped spins again; each build asks for the load again.
    indicator->stopAnimating();
    screen->table->reloadData();
    EXPECT_EQ(screen->loads, 2);
    EXPECT_TRUE(indicatorOf(screen->table->cellForRowAtIndexPath({0, 0}))->isAnimating());
}

TEST(LoadingRow, withoutALoadItOnlySpinsAndWithoutAPrototypeThereIsNoCell) {
    auto table = std::make_shared<TableView>();
    scene::registerLoadingCell(*table);
    // With no load callback, the row only spins its indicator.
    auto cell = LoadingCell::loadingRow(table);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(indicatorOf(cell)->isAnimating());

    int loads = 0;
    // A table with no registered prototype gives no cell. The load callback has still run once, so
    // loads is 1.
    EXPECT_FALSE(LoadingCell::loadingRow(std::make_shared<TableView>(), [&] { ++loads; }));
    EXPECT_EQ(loads, 1);
}

TEST(ListCellPrototypes, vehicleCellHasItsOutletsAndInfoCellACaption) {
    auto table = std::make_shared<TableView>();
    scene::registerVehicleCell(*table);
    scene::registerInfoCell(*table);
    auto vehicleCell = table->dequeueReusableCell<VehicleTableViewCell>(VehicleTableViewCell::kIdentifier);
    ASSERT_TRUE(vehicleCell);
    // Each of the three outlets must exist and sit inside the cell's content view, not merely
    // somewhere in the cell.
    for (const auto& outlet : {std::shared_ptr<View>(vehicleCell->photoImageView.lock()),
                               std::shared_ptr<View>(vehicleCell->nameLabel.lock()),
                               std::shared_ptr<View>(vehicleCell->registrationLabel.lock())}) {
        ASSERT_TRUE(outlet);
        EXPECT_TRUE(outlet->isDescendantOfView(vehicleCell->contentView().get()));
    }
    // The info cell must have both labels, since the Info tab puts the value in textLabel and the
    // caption in detailTextLabel.
    auto infoCell = table->dequeueReusableCellWithIdentifier(scene::kInfoCellIdentifier);
    ASSERT_TRUE(infoCell);
    EXPECT_TRUE(infoCell->textLabel());
    EXPECT_TRUE(infoCell->detailTextLabel());
}

} // namespace
