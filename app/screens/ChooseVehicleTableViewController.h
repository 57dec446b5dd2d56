#pragma once

// ---------------------------------------------------------------------------------------------
// Room for the vehicle chooser. Only what the main container needs of it stands here so far: its
// delegate protocol and the delegate property. The chooser's list, its loading and its Cancel
// come with the vehicle list; its scene is "ChooseVC" in the storyboard "Main" (the target of
// "ChooseSegue"), which until then has no such scene, so the segue only logs.
// ---------------------------------------------------------------------------------------------

#include "app/screens/BaseViewController.h"
#include "model/Vehicle.h"

#include <memory>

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

// The vehicle chooser: picks the vehicle that the widget shows and reports it to its delegate,
// which stores it; the chooser itself stores nothing.
class ChooseVehicleTableViewController : public BaseViewController {
public:
    std::shared_ptr<ChooseVehicleTableViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<ChooseVehicleTableViewControllerDelegate>& delegate) {
        m_delegate = delegate;
    }

private:
    std::weak_ptr<ChooseVehicleTableViewControllerDelegate> m_delegate;
};
