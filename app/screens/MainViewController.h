#pragma once

#include "app/screens/ChooseVehicleTableViewController.h"
#include "platform/kit/RevealViewController.h"

#include <memory>

// The main container once the user is signed in: the menu at the rear and the vehicle list in
// front on a phone; the vehicle list at the rear, always open, and the placeholder or a vehicle
// page beside it on a tablet. It opens the vehicle chooser and stores the vehicle picked there as
// the widget's vehicle.
class MainViewController : public platform::RevealViewController,
                           public ChooseVehicleTableViewControllerDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    platform::StatusBarStyle preferredStatusBarStyle() const override;
    void prepareForSegue(const std::shared_ptr<platform::StoryboardSegue>& segue,
                         const platform::Sender& sender) override;
    void chooseVehocleTableViewContollerDidCancel(
        const std::shared_ptr<ChooseVehicleTableViewController>& chooser) override;
    void chooseVehocleTableViewContoller(const std::shared_ptr<ChooseVehicleTableViewController>& chooser,
                                         const std::shared_ptr<Vehicle>& vehicle) override;

    // The chooser opens when the container next comes on screen.
    bool showChooser() const { return m_showChooser; }
    void setShowChooser(bool showChooser) { m_showChooser = showChooser; }

    static constexpr double kDraggableBorderWidth = 120.0;

private:
    bool m_showChooser = false;
};
