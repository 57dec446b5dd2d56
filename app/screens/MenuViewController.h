#pragma once

#include "app/screens/BaseViewController.h"
#include "platform/ui/AlertView.h"

#include <memory>
#include <string>

// The phone menu at the rear of the main container: each item puts a new screen in front and
// closes the menu; logging out asks first. While the menu shows, the front screen takes no touches.
class MenuViewController : public BaseViewController, public platform::AlertViewDelegate {
public:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showControllerWithStoryboardId(const std::string& storyboardId);
    void showVehicles(const platform::Sender& sender);
    void showAccount(const platform::Sender& sender);
    void logout(const platform::Sender& sender);
    void showAbout(const platform::Sender& sender);
    void alertView(const std::shared_ptr<platform::AlertView>& alertView, long buttonIndex) override;

    static constexpr const char* kAccountSceneIdentifier = "AccountVC";
    static constexpr const char* kAboutSceneIdentifier = "AboutVC";
    static constexpr const char* kConfirmationTitle = "Confirmation";
    static constexpr const char* kConfirmationMessage = "Are you sure you want to log out?";
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kLogOutTitle = "Log out";
    static constexpr long kLogOutButtonIndex = 1;

private:
    void setFrontTakesTouches(bool takesTouches);
};
