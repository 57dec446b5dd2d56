#pragma once

#include "app/screens/PageViewController.h"
#include "model/UserResponse.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>

// The account holder's details from the service, ten values with their captions. The page asks
// once, when its loading row is built; a failure leaves it without rows.
class AccountViewController : public PageViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The tablet's Cancel: dismisses the page.
    void close(const platform::Sender& sender);
    // Asks for the account unless the request runs; only the loading row's building calls it.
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

    const std::shared_ptr<UserResponse>& response() const { return m_response; }
    void setResponse(std::shared_ptr<UserResponse> response) { m_response = std::move(response); }

    std::weak_ptr<platform::TableView> infoTableView;

    static constexpr const char* kTitle = "Account";
    static constexpr const char* kUserPath = "/user";
    static constexpr double kInfoRowHeight = 50.0;

private:
    double rowHeight() const;

    std::shared_ptr<UserResponse> m_response;
};
