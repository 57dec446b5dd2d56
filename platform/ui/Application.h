#pragma once

#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Window;

enum class ApplicationState { Active, Inactive, Background };

// What the executable tells the platform about the application (its information list).
struct ApplicationInfo {
    // The storyboard whose initial scene becomes the window's root; empty for none.
    std::string mainStoryboardName = "Main";
    // URLs of this scheme are handed to the application (from its command line or from other
    // processes); empty for none.
    std::string urlScheme;
    // The options that the program takes itself before the platform reads its command line, as
    // its usage line shows them ("[--headless] [--snapshot DIR]").
    std::string programOptions;
};

// The running application: its delegate and key window, its life-cycle state (background and
// foreground post the two notifications of NotificationCenter.h; the delegate and the screens
// get no calls for them), URLs coming in and going out, and the network activity indicator.
// Main thread only, except the network activity indicator.
class Application {
public:
    static Application& sharedApplication();

    const std::shared_ptr<ApplicationDelegate>& delegate() const { return m_delegate; }
    std::shared_ptr<Window> keyWindow() const { return m_keyWindow.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window) { m_keyWindow = window; }
    ApplicationState applicationState() const { return m_state; }
    const ApplicationInfo& info() const { return m_info; }

    // Starts the application in this process: the window with the main storyboard's initial
    // scene as root (its view is loaded when the window is shown), the delegate's launching
    // call, the window made key and visible, and then, from the main queue, the launch URL.
    void launch(std::shared_ptr<ApplicationDelegate> delegate, ApplicationInfo info,
                std::optional<std::string> launchURL = std::nullopt);

    // As the system moves the application: background posts the did-enter-background
    // notification; foreground posts will-enter-foreground. Repeats are ignored.
    void enterBackground();
    void enterForeground();

    // A URL of the application's scheme for the delegate; false when it is not one or not handled.
    bool handleOpenURL(const std::string& url, const std::string& sourceApplication = {});

    // Brings the application before the user, as the system does with every URL that it hands the
    // application, whatever the delegate answers, and with an application that a URL started: the
    // front end raises its window and gives it the focus. Asked before a front end is there, the
    // application comes to the front once one is set.
    void bringToFront();
    void setFrontHandler(std::function<void()> handler);

    // Opens a URL outside the application: one of its own scheme comes back to it, one of another
    // installed application goes to that application (running, or started with it), web, mail and
    // telephone links go to the desktop's opener. False when nothing can open it.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;

    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivity = visible; }
    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }

    // The style that the screen on top asks for.
    StatusBarStyle statusBarStyle() const;

    // Ends the main run loop, and so applicationMain.
    void terminate();

    // Forgets the delegate, the window and the state (between tests).
    void reset();

private:
    Application() = default;
    // A URL of the application's own scheme.
    bool handleableURL(const std::string& url) const;

    std::shared_ptr<ApplicationDelegate> m_delegate;
    std::weak_ptr<Window> m_keyWindow;
    ApplicationState m_state = ApplicationState::Active;
    ApplicationInfo m_info;
    std::atomic<bool> m_networkActivity{false};
    std::function<void()> m_frontHandler;
    bool m_frontAsked = false;
};

// The executable's main: makes the delegate, and (when the information names a URL scheme) takes
// the scheme's socket so that other processes can hand it URLs; when another process of the
// scheme runs already, hands the launch URL to it (or, with none, says on standard error that the
// running one comes to the front) and returns; the running one comes to the front either way, and so
// does an application that a URL started; when the socket cannot be made, says what and where
// on standard error and returns 1 at once. Otherwise launches the application with the first
// URL of the scheme among the arguments, runs the main run loop until terminate (or SIGINT/SIGTERM;
// SIGUSR1 and SIGUSR2 send it to the background and back) and returns 0. "--device NAME" applies a
// device profile; any other argument, or an unknown profile, prints the usage line on standard
// error and returns 2.
int applicationMain(int argc, char** argv,
                    const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate,
                    ApplicationInfo info = {});

} // namespace platform
