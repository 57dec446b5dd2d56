// Glancer, the widget: the platform's widget host runs the controller of its interface file. It
// shows itself in a desktop window when a display is there, at the height the host gives it, and
// runs headless without one or with --headless.
#include "platform/extension/WidgetHost.h"
#include "platform/display/DesktopWindow.h"
#include "platform/display/SnapshotOption.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "service/ServiceBaseURL.h"
#include "widget/TodayViewController.h"
#include "widget/interface/MainInterface.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void tellHost(const std::shared_ptr<platform::WidgetHost>& host, platform::DesktopWindow::Event event) {
    using Event = platform::DesktopWindow::Event;
    if (!host)
        return;
    switch (event) {
    case Event::Shown:
        host->windowShown();
        break;
    case Event::Hidden:
        host->windowHidden();
        break;
    case Event::FocusGained:
        host->windowFocusGained();
        break;
    case Event::FocusLost:
        host->windowFocusLost();
        break;
    case Event::PointerEntered:
        host->pointerEntered();
        break;
    case Event::PointerLeft:
        host->pointerLeft();
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    // The service the widget talks to: the build's, unless the environment names another.
    if (auto problem = ServiceBaseURL::takeFromEnvironment()) {
        std::fprintf(stderr, "glancer: %s\n", problem->c_str());
        return 2;
    }
    platform::UserDefaults::setStandardDomain("glancer");
    registerMainInterface();

    // "--snapshot DIR": a picture of the widget each time it settles, over the notification
    // centre's dark backdrop.
    platform::PaintOptions options;
    options.backdrop = platform::Color::colorWithWhite(0.15, 1.0);
    options.statusBar = false;
    std::vector<char*> given(argv, argv + argc);
    if (auto directory = platform::takeSnapshotOption(given);
        directory && !platform::startSnapshots(*directory, options))
        return 1;
    bool headless = false;
    std::vector<char*> arguments;
    for (char* argument : given) {
        if (std::strcmp(argument, "--headless") == 0)
            headless = true;
        else
            arguments.push_back(argument);
    }

    // Opened on the main run loop's first turn, once the host has shown the widget in its window.
    // The window's fate is the widget's: hidden, minimised, turned to again.
    std::unique_ptr<platform::DesktopWindow> desktop;
    auto shown = [&desktop, headless, options](const std::shared_ptr<platform::WidgetHost>& host) {
        if (headless || !platform::DesktopWindow::isDisplayAvailable())
            return;
        platform::dispatchMain([&desktop, options, weakHost = std::weak_ptr<platform::WidgetHost>(host)] {
            auto host = weakHost.lock();
            if (!host)
                return;
            // At the top of the screen, clear of the app's window when the screen has room.
            const auto& device = platform::Device::current();
            platform::DesktopWindow::Placement placement;
            placement.role = platform::DesktopWindow::Placement::Role::Widget;
            placement.app = {device.screenWidth(), device.screenHeight()};
            placement.widget = {device.screenWidth(), kVehicleStateHeight};
            desktop = platform::DesktopWindow::open(host->window(), "Glancer", options, placement);
            if (desktop)
                desktop->setEventHandler(
                    [weakHost](platform::DesktopWindow::Event event) { tellHost(weakHost.lock(), event); });
        });
    };
    const int count = int(arguments.size());
    arguments.push_back(nullptr);

    platform::ExtensionInfo info;
    info.mainInterface = kMainInterfaceName;
    info.containingApplicationScheme = "velmorocom";
    info.programOptions = "[--headless] [--snapshot DIR]";
#ifdef VELMORO_APP_EXECUTABLE
    info.containingApplicationExecutable = VELMORO_APP_EXECUTABLE;
#endif
    const int status = platform::extensionMain(count, arguments.data(), info, shown);
    desktop.reset();
    return status;
}
