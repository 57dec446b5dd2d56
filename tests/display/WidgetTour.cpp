// The tour of the widget: the notification centre opens Glancer on the data root the app's tour
// left (its login and widget vehicle) and the widget's picture is written once its load is in.
//   glancer-tour --out DIR --service URL [--first N] [--device NAME]
#include "platform/extension/WidgetHost.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "service/API.h"
#include "tests/display/TourShots.h"
#include "tests/support/UiDriver.h"
#include "widget/TodayViewController.h"
#include "widget/interface/MainInterface.h"

#include <chrono>
#include <iostream>
#include <string>

using namespace platform;

int main(int argc, char** argv) {
    std::filesystem::path out = "tour";
    std::string service;
    std::string device = "phone";
    int first = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (argument == "--service" && i + 1 < argc)
            service = argv[++i];
        else if (argument == "--first" && i + 1 < argc)
            first = std::atoi(argv[++i]);
        else if (argument == "--device" && i + 1 < argc)
            device = argv[++i];
        else {
            std::cerr << "usage: glancer-tour --out DIR --service URL [--first N] [--device NAME]" << std::endl;
            return 2;
        }
    }
    if (service.empty() || prepareTourProcess().empty())
        return 2;
    UserDefaults::setStandardDomain("glancer");
    registerMainInterface();
    NetworkReachabilityManager::sharedManager().overrideStatus(NetworkReachabilityManager::Status::ReachableViaWiFi);

    UiDriver ui;
    ui.useDevice(device);
    // The notification centre: a dark backdrop, no status bar of the app's.
    PaintOptions options;
    options.backdrop = Color::colorWithWhite(0.15, 1.0);
    options.statusBar = false;
    TourShots shots(out, first, options);

    ExtensionInfo info;
    info.mainInterface = kMainInterfaceName;
    auto host = std::make_shared<WidgetHost>(info);
    if (!host->load()) {
        shots.fail("widget", "the interface file made no widget");
        return 1;
    }
    auto widget = std::dynamic_pointer_cast<TodayViewController>(host->viewController());
    API::setAPIBaseURLWithString(service);
    host->show();
    ui.runUntil([&] { return widget && !widget->isLoading(); }, std::chrono::seconds(10));
    host->layout();
    shots.shoot(ui, *host->window(), "widget");
    host->hide();
    host.reset();
    ui.runUntilIdle();
    return shots.failures() == 0 && shots.written() == 1 ? 0 : 1;
}
