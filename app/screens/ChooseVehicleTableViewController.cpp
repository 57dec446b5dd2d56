/*
 * Lists vehicles for choosing, with row count, cells and heights read from m_items through
 * VehiclePaging. A loading row asks VehiclePaging for the next page. A selected vehicle, or a
 * cancel from the button or the Escape key, is reported to the weakly held delegate.
 */
#include "app/screens/ChooseVehicleTableViewController.h"

#include "app/screens/LoadingCell.h"
#include "app/screens/VehiclePaging.h"
#include "platform/ui/View.h"

// The shared pointer of this type that VehiclePaging and the delegate calls take.
std::shared_ptr<ChooseVehicleTableViewController> ChooseVehicleTableViewController::self() {
    return std::static_pointer_cast<ChooseVehicleTableViewController>(shared_from_this());
}

void ChooseVehicleTableViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // No separators below the last row.
    if (auto table = itemsTableView.lock())
        table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
    // Each view load starts the list again in the loading state.
    m_items = VehiclesResponse::initForLoading();
}

void ChooseVehicleTableViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    if (auto table = itemsTableView.lock())
        table->reloadData();
}

void ChooseVehicleTableViewController::cancelAction(const platform::Sender&) {
    // With the delegate gone, cancelling does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->chooseVehocleTableViewContollerDidCancel(self());
}

// Escape acts as Cancel and is consumed; any other key returns false.
bool ChooseVehicleTableViewController::pressKey(platform::Key key) {
    if (key != platform::Key::Escape)
        return false;
    cancelAction(platform::Sender{});
    return true;
}

void ChooseVehicleTableViewController::loadItems() {
    VehiclePaging::loadNextPage(self());
}

long ChooseVehicleTableViewController::tableViewNumberOfRowsInSection(
    const std::shared_ptr<platform::TableView>&, long) {
    return VehiclePaging::numberOfRows(m_items);
}

std::shared_ptr<platform::TableViewCell> ChooseVehicleTableViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    // The chooser names the vehicle without its registration.
    if (auto vehicle = VehiclePaging::vehicleAt(m_items, indexPath.row))
        return VehiclePaging::vehicleRow(tableView, *vehicle, vehicle->name);
    // A row without a vehicle becomes the loading row.
    return LoadingCell::loadingRow(tableView, [this] { loadItems(); });
}

void ChooseVehicleTableViewController::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<platform::TableView>&, const platform::IndexPath& indexPath) {
    auto vehicle = VehiclePaging::vehicleAt(m_items, indexPath.row);
    auto delegate = m_delegate.lock();
    // A selection is reported only when the row holds a vehicle and the delegate is still alive.
    if (vehicle && delegate)
        delegate->chooseVehocleTableViewContoller(self(), vehicle);
}

std::optional<double> ChooseVehicleTableViewController::tableViewHeightForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>&, const platform::IndexPath& indexPath) {
    // The estimated height below comes from the same VehiclePaging::rowHeight.
    return VehiclePaging::rowHeight(m_items, indexPath.row);
}

std::optional<double> ChooseVehicleTableViewController::tableViewEstimatedHeightForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>&, const platform::IndexPath& indexPath) {
    return VehiclePaging::rowHeight(m_items, indexPath.row);
}
