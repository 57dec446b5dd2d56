// Glancer, the widget: the platform's widget host runs the controller of its interface file.
#include "platform/extension/WidgetHost.h"
#include "platform/foundation/UserDefaults.h"
#include "widget/interface/MainInterface.h"

int main(int argc, char** argv) {
    platform::UserDefaults::setStandardDomain("glancer");
    registerMainInterface();

    platform::ExtensionInfo info;
    info.mainInterface = kMainInterfaceName;
    info.containingApplicationScheme = "velmorocom";
#ifdef VELMORO_APP_EXECUTABLE
    info.containingApplicationExecutable = VELMORO_APP_EXECUTABLE;
#endif
    return platform::extensionMain(argc, argv, info);
}
