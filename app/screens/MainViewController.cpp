/*
 * Sets up the reveal container's drag and animation. On tablets it pins the rear list open and
 * sizes the front to the remaining width. When showChooser is set it performs the chooser segue on
 * the next appearance and makes itself the chooser's delegate. Cancel only dismisses the chooser.
 * A pick writes the vehicle's id into the app group defaults under the widget key and then
 * dismisses the chooser.
 */
#include "app/screens/MainViewController.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/StoryboardSegue.h"
#include "platform/ui/View.h"
#include "service/API.h"

void MainViewController::viewDidLoad() {
    RevealViewController::viewDidLoad();
    setRearViewRevealOverdraw(0.0);
    setDraggableBorderWidth(kDraggableBorderWidth);
    setBounceBackOnOverdraw(false);
    setToggleAnimationType(platform::RevealToggleAnimationType::EaseOut);
    // Phones stop here, with the container's default front position.
    if (platform::Device::current().userInterfaceIdiom() != platform::UserInterfaceIdiom::Pad)
        return;
    // Tablets: the rear list stays open and the front screen fills the rest to its right.
    setFrontViewPosition(platform::FrontViewPosition::RightMost, true);
    if (auto front = frontViewController()) {
        const auto bounds = view()->bounds();
        auto frontView = front->view();
        auto frame = frontView->frame();
        // For example, a 1024 wide view with a rear width of 260 gives a 764 wide front at full
        // height.
        frame.size = {bounds.width() - rearViewRevealWidth(), bounds.height()};
        frontView->setFrame(frame);
    }
}

void MainViewController::viewDidAppear(bool animated) {
    RevealViewController::viewDidAppear(animated);
    if (!m_showChooser)
        return;
    performSegueWithIdentifier(kChooseSegueIdentifier, shared_from_this());
    // The flag is cleared after the segue, so one request opens the chooser once.
    m_showChooser = false;
}

platform::StatusBarStyle MainViewController::preferredStatusBarStyle() const {
    return platform::StatusBarStyle::LightContent;
}

void MainViewController::prepareForSegue(const std::shared_ptr<platform::StoryboardSegue>& segue,
                                         const platform::Sender&) {
    auto chooser = segue->destination<ChooseVehicleTableViewController>();
    if (!chooser)
        return;
    // On a tablet the chooser shows as a form sheet.
    if (platform::Device::current().isPad())
        chooser->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    chooser->setDelegate(std::static_pointer_cast<MainViewController>(shared_from_this()));
}

void MainViewController::chooseVehocleTableViewContollerDidCancel(
    const std::shared_ptr<ChooseVehicleTableViewController>&) {
    dismissViewControllerAnimated(true);
}

void MainViewController::chooseVehocleTableViewContoller(
    const std::shared_ptr<ChooseVehicleTableViewController>&, const std::shared_ptr<Vehicle>& vehicle) {
    // A null vehicle stores nothing, but the chooser is still dismissed.
    if (vehicle) {
        // The widget runs in a process of its own; synchronising makes the value visible there.
        platform::UserDefaults appGroup(VELMORO_APP_GROUP);
        // The id is stored as a 64-bit integer, the type the widget reads back.
        appGroup.setObject(int64_t{vehicle->vehicleId}, kWidgetVehicleKey);
        appGroup.synchronize();
    }
    dismissViewControllerAnimated(true, [] {});
}
