// Velmoro, the app: the platform's application main runs with the app's delegate and its
// storyboard "Main", and takes the URLs of the app's scheme.
#include "app/AppDelegate.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "app/storyboard/MainStoryboard.h"

int main(int argc, char** argv) {
    platform::UserDefaults::setStandardDomain("velmoro");
    registerMainStoryboard();

    platform::ApplicationInfo info;
    info.mainStoryboardName = kMainStoryboardName;
    info.urlScheme = kAppURLScheme;
    return platform::applicationMain(
        argc, argv, [] { return std::make_shared<AppDelegate>(); }, info);
}
