// Glancer, the widget: the platform's widget host runs the controller of its interface file. It
// shows itself in a desktop window when a display is there, at the height the host gives it, and
// runs headless without one or with --headless.
#include "platform/extension/WidgetHost.h"
#include "platform/display/DesktopWindow.h"
#include "platform/display/SnapshotOption.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "service/ServiceBaseURL.h"
#include "widget/interface/MainInterface.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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
    std::unique_ptr<platform::DesktopWindow> desktop;
    if (!headless && platform::DesktopWindow::isDisplayAvailable())
        platform::dispatchMain([&desktop, options] {
            desktop =
                platform::DesktopWindow::open(platform::Application::sharedApplication().keyWindow(),
                                              "Glancer", options, platform::DesktopWindow::Placement::Top);
        });
    const int count = int(arguments.size());
    arguments.push_back(nullptr);

    platform::ExtensionInfo info;
    info.mainInterface = kMainInterfaceName;
    info.containingApplicationScheme = "velmorocom";
    info.programOptions = "[--headless] [--snapshot DIR]";
#ifdef VELMORO_APP_EXECUTABLE
    info.containingApplicationExecutable = VELMORO_APP_EXECUTABLE;
#endif
    const int status = platform::extensionMain(count, arguments.data(), info);
    desktop.reset();
    return status;
}
