/*
 * Shows the account holder's details as a table filled from m_response. Each call to loadItems
 * starts a GET of /user. Its reply is passed to the response through nextResult, or onError on any
 * failure, then loading ends and the table reloads. While the response has no user, every row is a
 * loading row, and building one calls loadItems. With a user, row i shows the User field named in
 * kRows[i] with its localised caption.
 */
#include "app/screens/AccountViewController.h"

#include "app/screens/InfoCell.h"
#include "app/screens/LoadingCell.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"
#include "service/API.h"

#include <array>
#include <string>

namespace {

// The rows in their order: the field shown and its caption (a key of the localisation table).
struct AccountRow {
    // A pointer to a string member of User, read with (*user).*value.
    std::string User::*value;
    const char* caption;
};

// The array's order is the row order; both address lines share the caption "Address".
constexpr std::array<AccountRow, 10> kRows{{
    {&User::name, "Name"},
    {&User::companyName, "Company"},
    {&User::statusDescription, "Status"},
    {&User::address1, "Address"},
    {&User::address2, "Address"},
    {&User::vat, "VAT ID"},
    {&User::sms, "SMS"},
    {&User::gsm, "Phone"},
    {&User::mail, "Mail"},
    {&User::expirationDate, "Expiration date"},
}};

std::string localized(const char* text) {
    return platform::Bundle::mainBundle().localizedString(text);
}

} // namespace

void AccountViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    showMenuButton();
    setTitle(localized(kTitle));
    // No separators below the last row.
    if (auto table = infoTableView.lock())
        table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
    // m_response starts in the state UserResponse::initForLoading gives; loadItems does nothing
    // while it is null.
    m_response = UserResponse::initForLoading();
    if (platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
        auto self = std::static_pointer_cast<AccountViewController>(shared_from_this());
        navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withBarButtonSystemItem(
            platform::BarButtonSystemItem::Cancel, self, &AccountViewController::close));
    }
}

void AccountViewController::viewDidAppear(bool animated) {
    PageViewController::viewDidAppear(animated);
    if (auto table = infoTableView.lock())
        table->reloadData();
}

void AccountViewController::close(const platform::Sender&) {
    dismissViewControllerAnimated(true);
}

void AccountViewController::loadItems() {
    // The loading flag keeps a loading row that is rebuilt during a request from starting a second
    // one.
    if (isLoading() || !m_response)
        return;
    setLoading(true);
    // The reply block holds the screen strongly, so the screen stays alive until the reply
    // arrives.
    auto self = std::static_pointer_cast<AccountViewController>(shared_from_this());
    // An empty dictionary, not none.
    API::getWithPath(kUserPath, API::Parameters{}, UserResponse::modelClass, {},
                     [self](const std::shared_ptr<APIResponse>& response, ResponseKind kind, int64_t,
                            const platform::ErrorPtr&) {
                         auto answer = std::dynamic_pointer_cast<UserResponse>(response);
                         // The response is checked again, since setResponse may have replaced or
                         // cleared it while the request ran.
                         if (auto& held = self->m_response) {
                             // Every failure, a cancelled request included, leaves no rows.
                             if (kind == ResponseKindOK && answer)
                                 held->nextResult(*answer);
                             else
                                 held->onError();
                         }
                         // The flag is cleared before the reload, so a loading row built by that
                         // reload may start a new request.
                         self->setLoading(false);
                         if (auto table = self->infoTableView.lock())
                             table->reloadData();
                     });
}

long AccountViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>&,
                                                           long) {
    // A negative total counts as no rows; for example, −1 gives 0.
    if (!m_response || m_response->total < 0)
        return 0;
    return long(m_response->total);
}

std::shared_ptr<platform::TableViewCell>
AccountViewController::tableViewCellForRowAtIndexPath(const std::shared_ptr<platform::TableView>& tableView,
                                                      const platform::IndexPath& indexPath) {
    const auto user = m_response ? m_response->user : nullptr;
    if (!user)
        return LoadingCell::loadingRow(tableView, [this] { loadItems(); });
    auto cell = tableView->dequeueReusableCellWithIdentifier(InfoCell::kIdentifier);
    // A missing cell, or a row outside 0 to 9, is returned without text.
    if (!cell || indexPath.row < 0 || size_t(indexPath.row) >= kRows.size())
        return cell;
    const auto& row = kRows[size_t(indexPath.row)];
    // Row 3, for example, shows user.address1 with the localised caption "Address".
    cell->textLabel()->setText((*user).*row.value);
    // The detail label may be absent, and then the caption is left out.
    if (auto caption = cell->detailTextLabel())
        caption->setText(localized(row.caption));
    return cell;
}

double AccountViewController::rowHeight() const {
    // Exact and estimated heights agree: 50 for detail rows, LoadingCell::kHeight while no user is
    // present.
    return m_response && m_response->user ? kInfoRowHeight : LoadingCell::kHeight;
}

std::optional<double>
AccountViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>&,
                                                        const platform::IndexPath&) {
    return rowHeight();
}

std::optional<double>
AccountViewController::tableViewEstimatedHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>&,
                                                                 const platform::IndexPath&) {
    return rowHeight();
}
