#pragma once

#include "app/screens/DetailPageViewController.h"
#include "model/RouteResponse.h"
#include "service/ResponseKind.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The Route tab of the vehicle page: one day's route of the vehicle as a list of entries, with a
// loading row while the day loads. The day starts as today and follows the page's date sheet.
class RouteDetailViewController : public DetailPageViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    ~RouteDetailViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void firstSelected() override;

    void didEnterBackground();
    void wilEnterForeground();
    void clearView();
    void receivedNotification(const platform::Notification& notification);
    // Requests the day's route into the fresh list that the caller put in place.
    void loadItems(const std::string& day);

    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>& tableView,
                                        long section) override;
    std::shared_ptr<platform::TableViewCell>
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                   const platform::IndexPath& indexPath) override;
    std::optional<double>
    tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                     const platform::IndexPath& indexPath) override;
    std::optional<double>
    tableViewEstimatedHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                              const platform::IndexPath& indexPath) override;

    std::weak_ptr<platform::TableView> itemsTableView;

    const std::optional<std::string>& tempDate() const { return m_tempDate; }
    void setTempDate(std::optional<std::string> date) { m_tempDate = std::move(date); }
    // The chosen day, "yyyy-MM-dd"; nothing while the app is in the background.
    const std::optional<std::string>& date() const { return m_date; }
    void setDate(std::optional<std::string> date) { m_date = std::move(date); }
    // The day's entries and `total`; a loading row shows while the two differ.
    const std::shared_ptr<RouteResponse>& items() const { return m_items; }
    void setItems(std::shared_ptr<RouteResponse> items) { m_items = std::move(items); }

    static constexpr const char* kRoutePath = "/route";
    static constexpr const char* kRouteCellIdentifier = "RouteCell";
    static constexpr const char* kDistanceFormat = "%@ km";
    static constexpr double kEntryRowHeight = 265.0;

private:
    // A fresh list with the loading row, and the day requested into it.
    void reloadDay(const std::string& day);
    // The answer of a request for the day: the first good one for the chosen day fills the list.
    void answerArrived(const std::string& day, const std::shared_ptr<RouteResponse>& answer,
                       ResponseKind kind);
    long entryCount() const;
    void reloadTable();

    std::optional<std::string> m_tempDate;
    std::optional<std::string> m_date;
    std::shared_ptr<RouteResponse> m_items;
    // Whether an answer for the chosen day has filled the list held: a later answer for that day
    // is dropped, so a day's entries never show twice when two requests for it overlap.
    bool m_filled = false;
    // The requests running, by day; the tab loads while one for the chosen day runs.
    std::map<std::string, int> m_running;
};
