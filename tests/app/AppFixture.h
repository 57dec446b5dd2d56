#pragma once

#include "app/AppDelegate.h"
#include "app/screens/ChooseVehicleTableViewController.h"
#include "app/screens/LoginViewController.h"
#include "app/screens/PageViewController.h"
#include "fleet-service/FleetServer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "tests/support/UiDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// A clean installation (no defaults, no token, no widget vehicle), the fleet service running in
// this process, and the app's storyboard.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the app on the device as the platform would, pointed at the local service.
    void launch(const std::string& device = "phone", std::optional<std::string> url = std::nullopt);
    // An installation that started before and whose terms were accepted.
    static void markStartedBefore();
    static void storeToken(const std::string& token);
    // Launches, waits out the launch screen, and gives the root screen.
    void launchPastTheWait(const std::string& device = "phone");
    // Types into the login screen and taps its button.
    void signInWith(const std::string& userName, const std::string& password);
    // Signs in with the demo account and waits for the main container.
    void signIn();

    template <class T> std::shared_ptr<T> root() const {
        return std::dynamic_pointer_cast<T>(ui.rootViewController());
    }
    // The app group's defaults, shared with the widget.
    static platform::UserDefaults& appGroup();
    std::vector<std::string> toastTexts() const;
    // The visible button with the title, or nothing.
    std::shared_ptr<platform::Button> buttonTitled(const std::string& title) const;

    UiDriver ui;
    std::shared_ptr<AppDelegate> delegate;
    std::unique_ptr<fleet::FleetServer> service;
};
