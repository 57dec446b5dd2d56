// Velmoro, the app: the platform's application main runs with the app's delegate and its
// storyboard "Main", and takes the URLs of the app's scheme. It shows itself in a desktop window
// when a display is there, and runs headless without one or with --headless.
#include "app/AppDelegate.h"
#include "platform/display/DesktopWindow.h"
#include "platform/display/SnapshotOption.h"
#include "platform/display/TileSources.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "app/storyboard/MainStoryboard.h"
#include "service/ServiceBaseURL.h"
// Only for the widget's full height: the app's window keeps clear of the widget's.
#include "widget/TodayViewController.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The service the app talks to: the build's, unless the environment names another.
    if (auto problem = ServiceBaseURL::takeFromEnvironment()) {
        std::fprintf(stderr, "velmoro: %s\n", problem->c_str());
        return 2;
    }
    platform::UserDefaults::setStandardDomain("velmoro");
    registerMainStoryboard();

    // "--snapshot DIR": a picture of the window each time it settles.
    std::vector<char*> given(argv, argv + argc);
    if (auto directory = platform::takeSnapshotOption(given);
        directory && !platform::startSnapshots(*directory))
        return 1;
    // "--map-tiles URL", "--satellite-tiles URL": where the maps get their tiles.
    if (std::string error; !platform::takeTileOptions(given, error)) {
        std::fprintf(stderr, "velmoro: %s\n", error.c_str());
        return 2;
    }
    argc = int(given.size());
    argv = given.data();

    bool headless = false;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            headless = true;
        else
            arguments.push_back(argv[i]);
    }

    // Opened on the main run loop's first turn, after the launch made the key window.
    std::unique_ptr<platform::DesktopWindow> desktop;
    if (!headless && platform::DesktopWindow::isDisplayAvailable())
        platform::dispatchMain([&desktop] {
            auto& application = platform::Application::sharedApplication();
            const auto& device = platform::Device::current();
            platform::DesktopWindow::Placement placement;
            placement.role = platform::DesktopWindow::Placement::Role::App;
            placement.app = {device.screenWidth(), device.screenHeight()};
            placement.widget = {device.screenWidth(), kVehicleStateHeight};
            desktop = platform::DesktopWindow::open(application.keyWindow(), "Velmoro", {}, placement);
            // A URL handed to the app brings its window to the front.
            if (desktop)
                application.setFrontHandler([&desktop] {
                    if (desktop)
                        desktop->raise();
                });
        });

    platform::ApplicationInfo info;
    info.mainStoryboardName = kMainStoryboardName;
    info.urlScheme = kAppURLScheme;
    info.programOptions = "[--headless] [--snapshot DIR] [--map-tiles URL] [--satellite-tiles URL]";
    const int status = platform::applicationMain(
        int(arguments.size()), arguments.data(), [] { return std::make_shared<AppDelegate>(); }, info);
    desktop.reset();
    return status;
}
