/*
 * Runs the vehicle list. Its data-source and delegate methods answer from m_items through
 * VehiclePaging, which adds a loading row whose callback is loadItems. m_items is null until
 * viewDidLoad creates it, and while it is null the table has no rows and no page is asked for. A
 * selected vehicle is pushed by segue on a phone, where prepareForSegue reads the row that is
 * still selected. On a tablet it becomes a new front page of the reveal container. Also on a
 * tablet, the bar offers logout, whose answer comes back through alertView, and two form sheets.
 */
#include "app/screens/VehiclesTableViewController.h"

#include "app/screens/BaseNavigationController.h"
#include "app/screens/LoadingCell.h"
#include "app/screens/MenuViewController.h"
#include "app/screens/VehiclePaging.h"
#include "app/vehicle/VehicleViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/kit/RevealViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"
#include "service/API.h"

namespace {

std::string localized(const char* text) {
    return platform::Bundle::mainBundle().localizedString(text);
}

// A device that cannot tell its idiom counts as a phone.
bool isPad() {
    return platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::shared_ptr<platform::Image> barImage(const char* name) {
    // When no image has that name, the bar button gets no image instead of a call on null.
    // AlwaysOriginal draws the picture in its own colours, not in the bar's tint.
    auto image = platform::Image::imageNamed(name);
    return image ? image->imageWithRenderingMode(platform::ImageRenderingMode::AlwaysOriginal) : nullptr;
}

} // namespace

void VehiclesTableViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    showMenuButton();
    setTitle(localized(kTitle));
    if (isPad()) {
        // The bar buttons target this controller through a shared_ptr, so it must already be owned
        // by one when the view loads.
        auto self = std::static_pointer_cast<VehiclesTableViewController>(shared_from_this());
        auto item = navigationItem();
        item->setLeftBarButtonItem(platform::BarButtonItem::withImage(
            barImage(kLogoutImageName), platform::BarButtonItemStyle::Plain, self,
            &VehiclesTableViewController::logout));
        // The first of the right items stands outermost.
        item->setRightBarButtonItems({platform::BarButtonItem::withImage(
                                          barImage(kAccountImageName), platform::BarButtonItemStyle::Plain,
                                          self, &VehiclesTableViewController::showAccount),
                                      platform::BarButtonItem::withImage(
                                          barImage(kAboutImageName), platform::BarButtonItemStyle::Plain,
                                          self, &VehiclesTableViewController::showAbout)});
    }
    // No separators below the last row.
    if (auto table = itemsTableView.lock())
        table->setTableFooterView(std::make_shared<platform::View>(platform::Rect()));
    // Assigned last. Once this envelope exists, numberOfRows and loadNextPage have something to
    // read; before it, they give no rows and start no request.
    m_items = VehiclesResponse::initForLoading();
}

void VehiclesTableViewController::viewDidAppear(bool animated) {
    PageViewController::viewDidAppear(animated);
    // Rebuilds the rows from m_items on every appearance, including a return from a pushed vehicle
    // page.
    if (auto table = itemsTableView.lock())
        table->reloadData();
}

void VehiclesTableViewController::prepareForSegue(const std::shared_ptr<platform::StoryboardSegue>& segue,
                                                  const platform::Sender&) {
    // Segues to any other kind of destination get no vehicle.
    auto page = segue->destination<VehicleViewController>();
    auto table = itemsTableView.lock();
    if (!page || !table)
        return;
    // The vehicle comes from the table's selected row, not from the sender. A selected loading row
    // would give a null vehicle, but the selection handler returns before segueing in that case.
    if (const auto selected = table->indexPathForSelectedRow())
        page->setVehicle(VehiclePaging::vehicleAt(m_items, selected->row));
}

void VehiclesTableViewController::logout(const platform::Sender&) {
    auto self = std::static_pointer_cast<VehiclesTableViewController>(shared_from_this());
    // The alert borrows the menu's confirmation texts and has this controller as its delegate.
    // Cancel is its cancel button and log out its only other button; the answer arrives in
    // alertView below.
    auto alert = std::make_shared<platform::AlertView>(
        localized(MenuViewController::kConfirmationTitle),
        localized(MenuViewController::kConfirmationMessage), self,
        localized(MenuViewController::kCancelTitle),
        std::vector<std::string>{localized(MenuViewController::kLogOutTitle)});
    alert->show();
}

void VehiclesTableViewController::showAccount(const platform::Sender&) {
    presentFormSheet(MenuViewController::kAccountSceneIdentifier);
}

void VehiclesTableViewController::showAbout(const platform::Sender&) {
    presentFormSheet(MenuViewController::kAboutSceneIdentifier);
}

void VehiclesTableViewController::presentFormSheet(const char* sceneIdentifier) {
    auto board = storyboard();
    // With no storyboard, or no scene of that identifier, nothing is presented.
    auto screen = board ? board->instantiateViewControllerWithIdentifier(sceneIdentifier) : nullptr;
    if (!screen)
        return;
    // Wrapping the scene in the app's navigation controller gives the sheet a bar of its own.
    auto navigation =
        platform::NavigationController::withRootViewController<BaseNavigationController>(screen);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    presentViewController(navigation, true);
}

void VehiclesTableViewController::loadItems() {
    VehiclePaging::loadNextPage(std::static_pointer_cast<VehiclesTableViewController>(shared_from_this()));
}

long VehiclesTableViewController::tableViewNumberOfRowsInSection(const std::shared_ptr<platform::TableView>&,
                                                                 long) {
    return VehiclePaging::numberOfRows(m_items);
}

std::shared_ptr<platform::TableViewCell> VehiclesTableViewController::tableViewCellForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>& tableView, const platform::IndexPath& indexPath) {
    // Every row past the vehicles held is the loading row. For example, with 20 held and a total
    // of 45 there are 21 rows. Row 20 yields no vehicle, so a loading cell is built with loadItems
    // as its callback.
    if (auto vehicle = VehiclePaging::vehicleAt(m_items, indexPath.row))
        return VehiclePaging::vehicleRow(tableView, *vehicle, vehicle->fullName());
    return LoadingCell::loadingRow(tableView, [this] { loadItems(); });
}

void VehiclesTableViewController::tableViewDidSelectRowAtIndexPath(
    const std::shared_ptr<platform::TableView>&, const platform::IndexPath& indexPath) {
    // A tap on the loading row does nothing.
    auto vehicle = VehiclePaging::vehicleAt(m_items, indexPath.row);
    if (!vehicle)
        return;
    if (!isPad()) {
        // On a phone the segue shows the page, and prepareForSegue picks the vehicle from the
        // still-selected row.
        performSegueWithIdentifier(kDetailSegueIdentifier, indexPath);
        return;
    }
    // Tablets: each tap puts a new vehicle page beside the list, in the rest of the container.
    auto container = platform::RevealViewController::revealViewControllerOf(*this);
    auto board = storyboard();
    auto page = board ? board->instantiateViewControllerWithIdentifier(kVehicleSceneIdentifier) : nullptr;
    if (!container || !page)
        return;
    if (auto vehiclePage = std::dynamic_pointer_cast<VehicleViewController>(page))
        vehiclePage->setVehicle(vehicle);
    auto front = platform::NavigationController::withRootViewController<BaseNavigationController>(page);
    // The new front's frame is set by hand after the swap: the container's width less the rear
    // view's reveal width, at full height, with the origin left as the container placed it. For
    // example, a container 1024 wide with a reveal width of 320 gives a front 704 wide.
    container->setFrontViewController(front);
    const auto bounds = container->view()->bounds();
    auto frontView = front->view();
    auto frame = frontView->frame();
    frame.size = {bounds.width() - container->rearViewRevealWidth(), bounds.height()};
    frontView->setFrame(frame);
}

std::optional<double>
VehiclesTableViewController::tableViewHeightForRowAtIndexPath(const std::shared_ptr<platform::TableView>&,
                                                              const platform::IndexPath& indexPath) {
    // Fixed heights: a vehicle row or the loading row, chosen by whether the row has a vehicle.
    return VehiclePaging::rowHeight(m_items, indexPath.row);
}

std::optional<double> VehiclesTableViewController::tableViewEstimatedHeightForRowAtIndexPath(
    const std::shared_ptr<platform::TableView>&, const platform::IndexPath& indexPath) {
    // Same value as the real height, so the estimate never differs from what is laid out.
    return VehiclePaging::rowHeight(m_items, indexPath.row);
}

void VehiclesTableViewController::alertView(const std::shared_ptr<platform::AlertView>&, long buttonIndex) {
    // Any other index, cancel included, keeps the session.
    if (buttonIndex == MenuViewController::kLogOutButtonIndex)
        API::logoutUser();
}
