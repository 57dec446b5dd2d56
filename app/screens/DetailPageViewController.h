#pragma once

#include "app/screens/BaseViewController.h"
#include "model/Vehicle.h"
#include "platform/ui/Color.h"

#include <memory>
#include <string>

// The tabs of the vehicle page: the tab's vehicle, and the tab protocol through which the page
// tells a tab that it became the current one, with a hook that runs on the first selection only.
class DetailPageViewController : public BaseViewController {
public:
    void viewDidLoad() override;

    // The first selection since the view loaded or since the last clearTabSelected.
    virtual void firstSelected() {}
    // The tab became the current one.
    void tabSelected();
    // The app went to the background: the next selection counts as a first one again.
    void clearTabSelected();

    // A hex colour text as a colour: every "#" removed, 3 characters each doubled, 6 characters
    // given full opacity ("ff"), then one 32-bit hexadecimal number read from the start as RRGGBBAA.
    // A text with no readable number gives transparent black.
    static platform::Color colorFromHexString(const std::string& hexString);

    const std::shared_ptr<Vehicle>& vehicle() const { return m_vehicle; }
    void setVehicle(std::shared_ptr<Vehicle> vehicle) { m_vehicle = std::move(vehicle); }
    bool wasSelected() const { return m_wasSelected; }
    void setWasSelected(bool wasSelected) { m_wasSelected = wasSelected; }

private:
    std::shared_ptr<Vehicle> m_vehicle;
    bool m_wasSelected = false;
};
