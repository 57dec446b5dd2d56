#pragma once

#include "app/screens/PageViewController.h"
#include "model/VehiclesResponse.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

// The account's vehicles, the screen a signed-in user starts from, loaded twenty at a time as the
// user scrolls. A tap opens the vehicle's page: pushed on a phone, beside the list on a tablet,
// where the list also carries the buttons for logout, the account page and the about page.
class VehiclesTableViewController : public PageViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public platform::AlertViewDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void prepareForSegue(const std::shared_ptr<platform::StoryboardSegue>& segue,
                         const platform::Sender& sender) override;
    // The tablet's bar buttons.
    void logout(const platform::Sender& sender);
    void showAccount(const platform::Sender& sender);
    void showAbout(const platform::Sender& sender);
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
    // The logout confirmation's answer.
    void alertView(const std::shared_ptr<platform::AlertView>& alertView, long buttonIndex) override;

    const std::shared_ptr<VehiclesResponse>& items() const { return m_items; }
    void setItems(std::shared_ptr<VehiclesResponse> items) { m_items = std::move(items); }

    std::weak_ptr<platform::TableView> itemsTableView;

    static constexpr const char* kTitle = "My Vehicles";
    static constexpr const char* kDetailSegueIdentifier = "DetailSegue";
    static constexpr const char* kVehicleSceneIdentifier = "VehicleVC";
    static constexpr const char* kLogoutImageName = "BtnLogout";
    static constexpr const char* kAccountImageName = "BtnAccount";
    static constexpr const char* kAboutImageName = "BtnAbout";

private:
    void presentFormSheet(const char* sceneIdentifier);

    std::shared_ptr<VehiclesResponse> m_items;
};
