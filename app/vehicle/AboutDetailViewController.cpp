/*
 * Shows a vehicle's service and driver record as six rows of value and caption, loaded lazily. The
 * tab starts with a fresh envelope, and its first selection swaps in a loading one. Building the
 * loading row calls loadItems until a record is held, and so does a live notification while the
 * tab is visible. loadItems sends one request at a time with the vehicle's id. When the answer
 * returns, it feeds the answer or the failure into the envelope held at that moment and reloads
 * the table.
 */
#include "app/vehicle/AboutDetailViewController.h"

#include "app/screens/LoadingCell.h"
#include "app/vehicle/VehicleNotifications.h"
#include "app/vehicle/VehicleViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Label.h"
#include "service/API.h"

#include <array>
#include <string>

namespace {

struct Row {
    const char* caption;
    std::string value;
};

// A missing service or vehicle part is replaced by a default-constructed one, so all six rows
// always exist; their order here is their order on screen.
std::array<Row, 6> rowsOf(const Info& info) {
    const InfoService noService;
    const InfoAuto noVehicle;
    const InfoService& service = info.service ? *info.service : noService;
    const InfoAuto& vehicle = info.vehicle ? *info.vehicle : noVehicle;
    return {{{AboutDetailViewController::kTechnicalServiceCaption, service.tech},
             {AboutDetailViewController::kOilChangeCaption, service.oil},
             {AboutDetailViewController::kDistanceServiceCaption, service.odo},
             {AboutDetailViewController::kDriverCaption, vehicle.driver},
             {AboutDetailViewController::kDriverPhoneCaption, vehicle.driverGsm},
             {AboutDetailViewController::kLocatorExpiryCaption, vehicle.active}}};
}

} // namespace

// The observer is removed here as well, so none outlives the tab, whether or not it disappeared
// first.
AboutDetailViewController::~AboutDetailViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void AboutDetailViewController::viewDidLoad() {
    DetailPageViewController::viewDidLoad();
    if (auto table = itemsTableView.lock())
        table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
    m_response = std::make_shared<InfoResponse>();
    reloadTable();
}

void AboutDetailViewController::viewDidAppear(bool animated) {
    DetailPageViewController::viewDidAppear(animated);
    // The observer holds the tab only weakly, so the notification center keeps no tab alive; it is
    // added on each appearance and removed on each disappearance, so only a visible tab reacts.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), kVelmoroNotificationLive, [weak](const platform::Notification& notification) {
            if (auto tab = std::static_pointer_cast<AboutDetailViewController>(weak.lock()))
                tab->receivedNotification(notification);
        });
}

void AboutDetailViewController::viewDidDisappear(bool animated) {
    DetailPageViewController::viewDidDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void AboutDetailViewController::firstSelected() {
    DetailPageViewController::firstSelected();
    // A tab that already holds a record keeps it; otherwise the reload shows the loading row.
    if (holdsRecord())
        return;
    // Building the loading row asks for the record.
    m_response = InfoResponse::initForLoading();
    reloadTable();
}

void AboutDetailViewController::receivedNotification(const platform::Notification&) {
    // A failed live answer asks too: the record is wanted whatever the live poll brought.
    if (!holdsRecord())
        loadItems();
}

void AboutDetailViewController::loadItems() {
    // One request at a time: calls made while one runs, such as from repeated loading rows or
    // notifications, return at once.
    if (isLoading())
        return;
    setLoading(true);
    // Without a vehicle the request is sent with id 0.
    const API::Parameters params{
        {VehicleViewController::kVehicleIdParameter, vehicle() ? vehicle()->vehicleId : int64_t(0)}};
    // The completion keeps the tab until it has run.
    auto self = std::static_pointer_cast<AboutDetailViewController>(shared_from_this());
    API::getWithPath(kInfoPath, params, InfoResponse::modelClass, {},
                     [self](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t,
                            const platform::ErrorPtr&) {
                         auto answer = std::dynamic_pointer_cast<InfoResponse>(response);
                         // Into the envelope held now: a first selection may have replaced it.
                         if (auto held = self->m_response) {
                             // Only an OK kind with an answer that casts to InfoResponse counts as
                             // a result; any other outcome, including a failed cast, marks the
                             // envelope failed.
                             if (kind == ResponseKindOK && answer)
                                 held->nextResult(*answer);
                             else
                                 held->onError();
                         }
                         // Loading is cleared and the table reloaded even when no envelope is
                         // held.
                         self->setLoading(false);
                         self->reloadTable();
                     });
}

long AboutDetailViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>&,
                                                               long) {
    // With no envelope there are no rows; otherwise the envelope's total decides the count.
    return m_response ? static_cast<long>(m_response->total) : 0;
}

std::shared_ptr<platform::TableViewCell> AboutDetailViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    // Building the loading row asks for the record (nothing is sent while a request runs).
    if (!holdsRecord()) {
        auto self = std::static_pointer_cast<AboutDetailViewController>(shared_from_this());
        return LoadingCell::loadingRow(tableView, [self] { self->loadItems(); });
    }
    auto cell = tableView->dequeueReusableCellWithIdentifier(kInfoCellIdentifier);
    const auto rows = rowsOf(*m_response->info);
    // A row past the six leaves the dequeued cell unfilled.
    if (cell && indexPath.row >= 0 && indexPath.row < static_cast<long>(rows.size())) {
        const auto& row = rows[static_cast<size_t>(indexPath.row)];
        // The value goes in the main label and the caption, localised only at this point, in the
        // detail label.
        if (auto label = cell->textLabel())
            label->setText(row.value);
        if (auto label = cell->detailTextLabel())
            label->setText(platform::Bundle::mainBundle().localizedString(row.caption));
    }
    return cell;
}

std::optional<double>
AboutDetailViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>&,
                                                            const platform::IndexPath&) {
    // Record rows and the loading row differ in height, chosen by whether a record is held.
    return holdsRecord() ? kRecordRowHeight : LoadingCell::kHeight;
}

std::optional<double> AboutDetailViewController::tableViewEstimatedHeightForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    // The estimate is the exact height.
    return tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

void AboutDetailViewController::reloadTable() {
    if (auto table = itemsTableView.lock())
        table->reloadData();
}
