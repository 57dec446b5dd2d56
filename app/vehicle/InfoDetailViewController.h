#pragma once

#include "app/screens/DetailPageViewController.h"
#include "model/Live.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

// The Info tab: the vehicle's latest live state as a table of ten rows, the vehicle itself and
// nine values with their captions; a loading row until the first record of its vehicle arrives.
// It sends no request: every record comes with the vehicle page's live notification.
class InfoDetailViewController : public DetailPageViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void receivedNotification(const platform::Notification& notification);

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

    const std::shared_ptr<Live>& live() const { return m_live; }
    void setLive(std::shared_ptr<Live> live) { m_live = std::move(live); }

    std::weak_ptr<platform::TableView> itemsTableView;

    // The vehicle row and one row per value.
    static constexpr long kRowCount = 10;
    static constexpr double kValueRowHeight = 42.0;

private:
    std::shared_ptr<Live> m_live;
};
