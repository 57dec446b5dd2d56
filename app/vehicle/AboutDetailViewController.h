#pragma once

#include "app/screens/DetailPageViewController.h"
#include "model/InfoResponse.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

// The service-data tab of the vehicle page: the vehicle's service data in six captioned rows.
// The record is asked for while the tab does not hold it, with each live answer of the page and
// by the loading row once the tab is opened; once held it stays for the life of the tab.
class AboutDetailViewController : public DetailPageViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    ~AboutDetailViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void firstSelected() override;

    void receivedNotification(const platform::Notification& notification);
    void loadItems();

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

    // The record once held, and `total`, the number of rows.
    const std::shared_ptr<InfoResponse>& response() const { return m_response; }
    void setResponse(std::shared_ptr<InfoResponse> response) { m_response = std::move(response); }

    static constexpr const char* kInfoPath = "/info";
    static constexpr const char* kInfoCellIdentifier = "InfoCell";
    static constexpr double kRecordRowHeight = 50.0;

    // The captions of the six rows, in their order (keys of the localisation table).
    static constexpr const char* kTechnicalServiceCaption = "Technical service";
    static constexpr const char* kOilChangeCaption = "Oil change";
    static constexpr const char* kDistanceServiceCaption = "Distance service";
    static constexpr const char* kDriverCaption = "Driver";
    static constexpr const char* kDriverPhoneCaption = "Driver phone";
    static constexpr const char* kLocatorExpiryCaption = "Localizer expiration date";

private:
    bool holdsRecord() const { return m_response && m_response->info; }
    void reloadTable();

    std::shared_ptr<InfoResponse> m_response;
};
