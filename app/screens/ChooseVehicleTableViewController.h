#pragma once

#include "app/screens/BaseViewController.h"
#include "model/Vehicle.h"
#include "model/VehiclesResponse.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

class ChooseVehicleTableViewController;

// Told what the user did in the chooser. The names keep the system's own spelling.
class ChooseVehicleTableViewControllerDelegate {
public:
    virtual ~ChooseVehicleTableViewControllerDelegate() = default;
    // The user tapped Cancel.
    virtual void chooseVehocleTableViewContollerDidCancel(
        const std::shared_ptr<ChooseVehicleTableViewController>& chooser) = 0;
    // The user tapped a vehicle's row.
    virtual void
    chooseVehocleTableViewContoller(const std::shared_ptr<ChooseVehicleTableViewController>& chooser,
                                    const std::shared_ptr<Vehicle>& vehicle) = 0;
};

// The vehicle chooser: lists the account's vehicles as the vehicle list does and reports Cancel
// and the vehicle picked for the widget to its delegate, which stores the pick and dismisses the
// chooser; the chooser itself stores nothing and never dismisses itself.
class ChooseVehicleTableViewController : public BaseViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void cancelAction(const platform::Sender& sender);
    // Escape is Cancel.
    bool pressKey(platform::Key key) override;
    // Asks for the next page unless a request runs; only the loading row's building calls it.
    void loadItems();

    long tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>& tableView,
                                        long section) override;
    std::shared_ptr<platform::TableViewCell>
    tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                   const platform::IndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                          const platform::IndexPath& indexPath) override;
    std::optional<double>
    tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                     const platform::IndexPath& indexPath) override;
    std::optional<double>
    tableViewEstimatedHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                              const platform::IndexPath& indexPath) override;

    std::shared_ptr<ChooseVehicleTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<ChooseVehicleTableViewControllerDelegate>& delegate) {
        m_delegate = delegate;
    }
    const std::shared_ptr<VehiclesResponse>& items() const { return m_items; }
    void setItems(std::shared_ptr<VehiclesResponse> items) { m_items = std::move(items); }

    std::weak_ptr<platform::TableView> itemsTableView;

private:
    std::shared_ptr<ChooseVehicleTableViewController> self();

    std::weak_ptr<ChooseVehicleTableViewControllerDelegate> m_delegate;
    std::shared_ptr<VehiclesResponse> m_items;
};
