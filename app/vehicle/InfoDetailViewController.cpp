/*
 * Shows the latest live state of the page's vehicle as a ten-row table: row 0 is the vehicle cell,
 * and rows 1 to 9 come from a fixed table of caption and value functions. Records arrive only
 * through the live notification, which the tab observes while it is on screen. Each record that
 * matches the tab's vehicle replaces the held one and reloads the table. Until the first such
 * record, the data source answers one loading row with the loading cell's height.
 */
#include "app/vehicle/InfoDetailViewController.h"

#include "app/screens/InfoCell.h"
#include "app/screens/LoadingCell.h"
#include "app/screens/VehicleTableViewCell.h"
#include "app/vehicle/VehicleNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <array>
#include <functional>
#include <string>

namespace {

// The value rows, in order: the caption and the value shown for a record. Units follow the
// number with no space, as the service's own texts do.
struct ValueRow {
    const char* caption;
    // A plain function pointer, so each captureless lambda in the table below converts to it.
    std::string (*value)(const Live& live);
};

// Sized one short of kRowCount because row 0 is the vehicle cell. Table row r shows entry r - 1,
// so row 2 shows "Speed", and a speed of "80" reads "80km/h".
const std::array<ValueRow, InfoDetailViewController::kRowCount - 1> kValueRows{{
    {"Update time", [](const Live& live) { return live.dateTime(); }},
    {"Speed", [](const Live& live) { return live.speed + "km/h"; }},
    {"RPM", [](const Live& live) { return live.rpm; }},
    {"Direction", [](const Live& live) { return live.direction + "\xc2\xb0"; }},
    {"Address", [](const Live& live) { return live.street; }},
    {"Power supply", [](const Live& live) { return live.powerSupply + live.powerSupplyType.value_or(""); }},
    {"Temperature",
     [](const Live& live) {
         return live.temp + "\xc2\xb0"
                            "C";
     }},
    {"Fuel", [](const Live& live) { return live.fuel + live.fuelType.value_or(""); }},
    {"Odometer", [](const Live& live) { return live.odometer; }},
}};

} // namespace

void InfoDetailViewController::viewDidLoad() {
    DetailPageViewController::viewDidLoad();
    // No separator lines below the last row.
    if (auto table = itemsTableView.lock())
        table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
}

void InfoDetailViewController::viewDidAppear(bool animated) {
    DetailPageViewController::viewDidAppear(animated);
    // The observer block holds the tab weakly, so the notification centre never keeps a released
    // tab alive, and a notification after release does nothing.
    std::weak_ptr<InfoDetailViewController> weak =
        std::static_pointer_cast<InfoDetailViewController>(shared_from_this());
    platform::NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), kVelmoroNotificationLive, [weak](const platform::Notification& notification) {
            if (auto tab = weak.lock())
                tab->receivedNotification(notification);
        });
}

void InfoDetailViewController::viewDidDisappear(bool animated) {
    DetailPageViewController::viewDidDisappear(animated);
    // Stops the live updates, so records that arrive while the tab is hidden are not taken and the
    // table keeps the last record it held.
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void InfoDetailViewController::receivedNotification(const platform::Notification& notification) {
    // A failed answer carries an error: the rows keep what they show.
    const auto* record = std::any_cast<LiveNotificationRecord>(&notification.object);
    if (!record || !*record)
        return;
    const auto& live = *record;
    // Drops a record for another vehicle or one with no vehicle, and drops every record while the
    // tab itself has no vehicle.
    if (!live->vehicle() || !vehicle() || live->vehicle()->vehicleId != vehicle()->vehicleId)
        return;
    m_live = live;
    if (auto table = itemsTableView.lock())
        table->reloadData();
}

long InfoDetailViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>&,
                                                              long) {
    // Ten rows once a record is held, otherwise the single loading row. The section is not read
    // because the table has only one.
    return m_live ? kRowCount : 1;
}

std::shared_ptr<platform::TableViewCell> InfoDetailViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    // The loading row asks for nothing: the page's poll brings the record.
    if (!m_live)
        return LoadingCell::loadingRow(tableView);

    if (indexPath.row == 0) {
        auto cell = tableView->dequeueReusableCell<VehicleTableViewCell>(VehicleTableViewCell::kIdentifier);
        if (!cell)
            return nullptr;
        const auto& shown = m_live->vehicle();
        if (auto name = cell->nameLabel.lock())
            name->setText(shown ? shown->fullName() : std::string());
        if (auto photo = cell->photoImageView.lock())
            photo->setImage(shown ? platform::Image::imageNamed(shown->icon) : nullptr);
        return cell;
    }

    // Row 1 maps to entry 0 and row 9 to entry 8; any later row yields no cell.
    const auto index = size_t(indexPath.row - 1);
    if (index >= kValueRows.size())
        return nullptr;
    auto cell = tableView->dequeueReusableCellWithIdentifier(InfoCell::kIdentifier);
    if (!cell)
        return nullptr;
    const auto& row = kValueRows[index];
    // The value goes in the main label and the localised caption in the detail label, the reverse
    // of the order in the row table.
    if (auto label = cell->textLabel())
        label->setText(row.value(*m_live));
    if (auto label = cell->detailTextLabel())
        label->setText(platform::Bundle::mainBundle().localizedString(row.caption));
    return cell;
}

std::optional<double>
InfoDetailViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>&,
                                                           const platform::IndexPath& indexPath) {
    if (!m_live)
        return LoadingCell::kHeight;
    // Row 0 takes the vehicle cell's own height, and rows 1 to 9 take 42 points each.
    return indexPath.row == 0 ? VehicleTableViewCell::kHeight : kValueRowHeight;
}

std::optional<double> InfoDetailViewController::tableViewEstimatedHeightForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    // Returns the exact height as the estimate, so both follow the same three cases.
    return tableViewHeightForRowAtIndexPath(tableView, indexPath);
}
