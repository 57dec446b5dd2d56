#pragma once

#include "app/screens/DetailPageViewController.h"
#include "app/vehicle/VehicleViewController.h"
#include "model/Live.h"
#include "model/Vehicle.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/AppFixture.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The vehicle page as a user opens it: signed in against the local fleet service, pushed above a
// plain vehicle list. The live notifications that the page posts are recorded as the tabs get them.
class VehiclePageTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The demo fleet's vehicle as the list would hand it over.
    std::shared_ptr<Vehicle> fleetVehicle(int64_t vehicleId) const;
    // Pushes a new page for the vehicle (without animation) and lets it come on screen.
    std::shared_ptr<VehicleViewController> openPage(int64_t vehicleId = kVehicleId);
    // Covers the page with another screen, and takes that screen away again.
    void coverPage();
    void uncoverPage();
    // Pops the page.
    void closePage();

    // "/live" requests the app has sent so far (counted where they leave, so none is missed).
    size_t liveRequestsSent() const;
    // Waits until this many live notifications were posted.
    ::testing::AssertionResult waitForLiveNotifications(size_t count);
    // Waits until the page has no request running.
    ::testing::AssertionResult waitUntilIdle(const std::shared_ptr<VehicleViewController>& page);
    // A fault of the service for "/live": holds the next answer back until the faults are cleared.
    void holdNextLiveAnswer();
    void failNextLiveAnswer(int status);
    void releaseHeldAnswers();
    // "/live" answers the service holds back right now.
    int heldLiveAnswers() const;

    std::vector<std::shared_ptr<DetailPageViewController>> tabs(const VehicleViewController& page) const;

    static constexpr int64_t kVehicleId = 1001;

    // Objects of "kVelmoroNotificationLive" in the order posted.
    std::vector<std::any> liveNotifications;
    std::shared_ptr<platform::NavigationController> front;

private:
    std::shared_ptr<int> m_recorder = std::make_shared<int>(0);
    std::vector<std::weak_ptr<VehicleViewController>> m_opened;
};

// Vehicles and live records made in the test, for the tabs on their own.
std::shared_ptr<Vehicle> makeVehicle(int64_t vehicleId, const std::string& icon = "van",
                                     const std::string& mapLineColor = "#00ff00");
std::shared_ptr<Live> makeLive(int64_t vehicleId, double latitude, double longitude,
                               const std::string& icon = "van");
