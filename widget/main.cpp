// Glancer, the widget: the platform's widget host runs the controller of its interface file.
#include "platform/extension/WidgetHost.h"
#include "platform/display/SnapshotOption.h"
#include "platform/foundation/UserDefaults.h"
#include "widget/interface/MainInterface.h"

#include <vector>

int main(int argc, char** argv) {
    platform::UserDefaults::setStandardDomain("glancer");
    registerMainInterface();

    // "--snapshot DIR": a picture of the widget each time it settles, over the notification
    // centre's dark backdrop.
    std::vector<char*> arguments(argv, argv + argc);
    if (auto directory = platform::takeSnapshotOption(arguments)) {
        platform::PaintOptions options;
        options.backdrop = platform::Color::colorWithWhite(0.15, 1.0);
        options.statusBar = false;
        if (!platform::startSnapshots(*directory, options))
            return 1;
    }
    const int count = int(arguments.size());
    arguments.push_back(nullptr);

    platform::ExtensionInfo info;
    info.mainInterface = kMainInterfaceName;
    info.containingApplicationScheme = "velmorocom";
#ifdef VELMORO_APP_EXECUTABLE
    info.containingApplicationExecutable = VELMORO_APP_EXECUTABLE;
#endif
    return platform::extensionMain(count, arguments.data(), info);
}
