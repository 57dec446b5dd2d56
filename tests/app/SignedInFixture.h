#pragma once

#include "app/screens/MainViewController.h"
#include "app/screens/VehiclesTableViewController.h"
#include "fleet-service/RequestJournal.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "tests/app/AppFixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The app's own storyboard against a fleet of 45 vehicles, for the screens a signed-in user sees.
class SignedInTest : public AppTest {
protected:
    void SetUp() override;

    // Launches on the device, signs in with the demo account and lets the first screens settle.
    void signInOn(const std::string& device);
    std::shared_ptr<MainViewController> main() const { return root<MainViewController>(); }
    // The vehicle list: in front on a phone, at the rear on a tablet.
    std::shared_ptr<VehiclesTableViewController> list() const;
    std::shared_ptr<platform::TableView> listTable() const;

    // Opens the phone menu and chooses an item (0 vehicles, 1 account, 2 about): a new screen in front.
    void chooseMenuItem(long row);
    // The screen at the root of the front stack.
    template <class T> std::shared_ptr<T> frontScreen() const {
        auto navigation =
            main() ? std::dynamic_pointer_cast<platform::NavigationController>(main()->frontViewController())
                   : nullptr;
        return navigation && !navigation->viewControllers().empty()
                   ? std::dynamic_pointer_cast<T>(navigation->viewControllers().front())
                   : nullptr;
    }

    // The requests that the service answered for the path, oldest first.
    std::vector<fleet::JournalEntry> requestsFor(const std::string& path) const;
    // The "offset" of each "/vehicles" request, oldest first.
    std::vector<std::string> vehicleOffsets() const;
    // Answers for the path wait until released (at most a minute).
    void holdAnswers(const std::string& path);
    // Waits until the service holds that many answers.
    void waitForHeldAnswers(int count);
    void releaseAnswers();
    // The next answer for the path is this body.
    void answerNextWith(const std::string& path, const std::string& body, bool held = false);
    // A "/vehicles" answer with the fleet's vehicles from `first` on and the total given.
    std::string vehiclesBody(size_t first, size_t count, int64_t total) const;
    // A "/vehicles" answer with the fleet's vehicles at these places, in this order (a place may
    // come twice), and the total given.
    std::string vehiclesBodyOf(const std::vector<size_t>& places, int64_t total) const;
    // A screen pushed over the front stack and popped again, so the screen below comes into view anew.
    void coverAndUncover(const std::shared_ptr<platform::NavigationController>& navigation);

    static std::shared_ptr<platform::ActivityIndicatorView>
    indicatorOf(const std::shared_ptr<platform::TableViewCell>& cell);
    // Whether the table's last row in view is the spinning loading row.
    static bool showsLoadingRow(const std::shared_ptr<platform::TableView>& table);

    static constexpr int kFleetSize = 45;
};
