#pragma once

#include "app/session/MainOrLoginDelegate.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Color.h"

#include <any>
#include <memory>
#include <string>

namespace platform {
class Application;
class ViewController;
} // namespace platform

// The app's bar colour: the navigation bars and the vehicle page's tab bar.
inline constexpr platform::Color kBarColor{0.67, 0.76, 0.80, 1.0};
// The standard defaults key that marks an installation as started before.
inline constexpr const char* kFirstRunKey = "FirstRun";
// The URL scheme through which the widget opens the app, and the ending of a chooser request.
inline constexpr const char* kAppURLScheme = "velmorocom";
inline constexpr const char* kChooserURLSuffix = "vehicles";
// Storyboard identifiers and segues that the delegate uses.
inline constexpr const char* kMainStoryboardName = "Main";
inline constexpr const char* kLoginSceneIdentifier = "LoginVC";
inline constexpr const char* kMainSceneIdentifier = "MainVC";
inline constexpr const char* kVehiclesSceneIdentifier = "VehiclesVC";
inline constexpr const char* kMenuSceneIdentifier = "MenuVC";
inline constexpr const char* kEmptySceneIdentifier = "EmptyVC";
inline constexpr const char* kChooseSegueIdentifier = "ChooseSegue";
// How wide the vehicle list stands beside the front screen on a tablet.
inline constexpr double kTabletRearWidth = 300.0;

// The application delegate: prepares the app when launching finishes, puts up the login screen
// or the main container as the session calls for, and answers the app's URL scheme (a chooser
// request opens the vehicle chooser at once, or as soon as a main container is next built).
class AppDelegate : public platform::ApplicationDelegate,
                    public MainOrLoginDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
public:
    bool applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                  const platform::LaunchOptions& options) override;
    bool applicationOpenURL(platform::Application& application, const std::string& url,
                            const std::string& sourceApplication, const std::any& annotation) override;

    // Replaces the window's root screen with a new login screen or a new main container.
    void showMainOrLogin() override;

    bool showChooser() const { return m_showChooser; }
    void setShowChooser(bool showChooser) { m_showChooser = showChooser; }

private:
    void styleNavigationBars();

    bool m_showChooser = false;
};
