#include "app/vehicle/RouteDetailViewController.h"

#include "app/screens/LoadingCell.h"
#include "app/vehicle/VehicleNotifications.h"
#include "app/vehicle/VehicleViewController.h"
#include "app/vehicle/VehicleRouteTableViewCell.h"
#include "platform/foundation/Date.h"
#include "service/API.h"

namespace {

constexpr const char* kDateParameter = "date";

std::string today() {
    return platform::DateFormatter(VehicleViewController::kDayFormat).stringFromDate(platform::Date::now());
}

// The format with its one "%@" replaced by the text.
std::string format(const std::string& format, const std::string& text) {
    const auto at = format.find("%@");
    if (at == std::string::npos)
        return format;
    return format.substr(0, at) + text + format.substr(at + 2);
}

void setText(const std::weak_ptr<platform::Label>& label, const std::string& text) {
    if (auto strong = label.lock())
        strong->setText(text);
}

} // namespace

RouteDetailViewController::~RouteDetailViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this));
}

void RouteDetailViewController::viewDidLoad() {
    DetailPageViewController::viewDidLoad();
    m_date = today();
    m_items = std::make_shared<RouteResponse>();
    reloadTable();
    // These two last until the tab is released; the page registers after its tabs, so on return
    // from the background the day is back before the page selects the current tab anew.
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    center.addObserver(shared_from_this(), platform::kApplicationDidEnterBackgroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto self = std::static_pointer_cast<RouteDetailViewController>(weak.lock()))
                               self->didEnterBackground();
                       });
    center.addObserver(shared_from_this(), platform::kApplicationWillEnterForegroundNotification,
                       [weak](const platform::Notification&) {
                           if (auto self = std::static_pointer_cast<RouteDetailViewController>(weak.lock()))
                               self->wilEnterForeground();
                       });
}

void RouteDetailViewController::viewDidAppear(bool animated) {
    DetailPageViewController::viewDidAppear(animated);
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    platform::NotificationCenter::defaultCenter().addObserver(
        shared_from_this(), kVelmoroNotificationDate, [weak](const platform::Notification& notification) {
            if (auto tab = std::static_pointer_cast<RouteDetailViewController>(weak.lock()))
                tab->receivedNotification(notification);
        });
}

void RouteDetailViewController::viewDidDisappear(bool animated) {
    DetailPageViewController::viewDidDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(
        static_cast<const platform::ViewController*>(this), kVelmoroNotificationDate);
}

void RouteDetailViewController::firstSelected() {
    DetailPageViewController::firstSelected();
    if (m_date)
        reloadDay(*m_date);
}

void RouteDetailViewController::didEnterBackground() {
    clearView();
}

void RouteDetailViewController::wilEnterForeground() {
    m_date = m_tempDate;
}

void RouteDetailViewController::clearView() {
    m_tempDate = m_date;
    m_date.reset();
    setLoading(false);
    m_items = std::make_shared<RouteResponse>();
    m_filled = false;
    reloadTable();
}

void RouteDetailViewController::receivedNotification(const platform::Notification& notification) {
    if (const auto* day = std::any_cast<DateNotificationDay>(&notification.object))
        reloadDay(*day);
}

void RouteDetailViewController::reloadDay(const std::string& day) {
    m_items = RouteResponse::initForLoading();
    m_filled = false;
    loadItems(day);
    reloadTable();
}

void RouteDetailViewController::loadItems(const std::string& day) {
    // The request in flight serves the same day; its answer fills the fresh list.
    if (isLoading() && m_date == day)
        return;
    m_date = day;
    setLoading(true);
    ++m_running[day];

    const API::Parameters params{
        {VehicleViewController::kVehicleIdParameter, vehicle() ? vehicle()->vehicleId : int64_t(0)},
        {kDateParameter, day}};
    // The completion keeps the tab until it has run.
    auto self = std::static_pointer_cast<RouteDetailViewController>(shared_from_this());
    API::getWithPath(kRoutePath, params, RouteResponse::modelClass, {},
                     [self, day](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t,
                                 const platform::ErrorPtr&) {
                         self->answerArrived(day, std::dynamic_pointer_cast<RouteResponse>(response), kind);
                     });
}

void RouteDetailViewController::answerArrived(const std::string& day,
                                              const std::shared_ptr<RouteResponse>& answer,
                                              ResponseKind kind) {
    if (auto running = m_running.find(day); running != m_running.end() && --running->second <= 0)
        m_running.erase(running);
    const bool chosen = m_date == day;
    const bool stillLoading = m_running.count(day) > 0;
    // An answer for a day no longer chosen (none is while the app is in the background) changes
    // nothing: the loading row of the chosen day waits for that day's own answer.
    if (m_items && chosen) {
        if (kind == ResponseKindOK && answer) {
            // The first good answer for the day fills the list; a later one would repeat it.
            if (!m_filled)
                m_items->nextResult(*answer);
            m_filled = true;
        } else if (!m_filled && !stillLoading) {
            // A failure ends the loading row unless another request for the day may still fill it.
            m_items->onError();
        }
    }
    setLoading(m_date && m_running.count(*m_date) > 0);
    reloadTable();
}

long RouteDetailViewController::entryCount() const {
    return m_items && m_items->route ? static_cast<long>(m_items->route->size()) : 0;
}

long RouteDetailViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>&,
                                                               long) {
    const long count = entryCount();
    const bool loadingRow = m_items && m_items->total != count;
    return count + (loadingRow ? 1 : 0);
}

std::shared_ptr<platform::TableViewCell> RouteDetailViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    if (indexPath.row < entryCount()) {
        auto cell = tableView->dequeueReusableCell<VehicleRouteTableViewCell>(kRouteCellIdentifier);
        const auto& entry = (*m_items->route)[static_cast<size_t>(indexPath.row)];
        if (cell && entry) {
            setText(cell->statusLabel, entry->status);
            setText(cell->timeLabel, entry->timeFrom);
            setText(cell->durationLabel, entry->duration);
            setText(cell->distanceLabel, format(kDistanceFormat, entry->distance));
            setText(cell->fromLabel, entry->from);
            setText(cell->toLabel, entry->to);
        }
        return cell;
    }
    // The whole day comes in one answer: the loading row only waits for it and asks for nothing.
    return LoadingCell::loadingRow(tableView);
}

std::optional<double>
RouteDetailViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>&,
                                                            const platform::IndexPath& indexPath) {
    return indexPath.row < entryCount() ? kEntryRowHeight : LoadingCell::kHeight;
}

std::optional<double> RouteDetailViewController::tableViewEstimatedHeightForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    return tableViewHeightForRowAtIndexPath(tableView, indexPath);
}

void RouteDetailViewController::reloadTable() {
    if (auto table = itemsTableView.lock())
        table->reloadData();
}
