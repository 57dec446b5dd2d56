// Loads the widget as the notification centre does, on the data root and with the resources it
// finds in its environment, and prints the texts it shows: both button titles, the info line
// while the load runs and after it ended. Tests start it with a table of their own.
//   widget_texts_probe SERVICE_URL
#include "platform/extension/WidgetHost.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "service/API.h"
#include "widget/TodayViewController.h"
#include "widget/interface/MainInterface.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

using namespace platform;

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    RunLoop::main().bindToCurrentThread();
    UserDefaults::setStandardDomain("glancer");
    registerMainInterface();

    ExtensionInfo info;
    info.mainInterface = kMainInterfaceName;
    auto host = std::make_shared<WidgetHost>(info);
    if (!host->load())
        return 1;
    auto widget = std::dynamic_pointer_cast<TodayViewController>(host->viewController());
    if (!widget)
        return 1;
    API::setAPIBaseURLWithString(argv[1]);

    auto title = [](const std::weak_ptr<Button>& outlet) {
        auto button = outlet.lock();
        return button ? button->titleForState(ControlStateNormal).value_or("") : std::string("(none)");
    };
    auto infoText = [&] {
        auto label = widget->infoLabel.lock();
        return label ? label->text() : std::string("(none)");
    };
    std::cout << "loginInfo\t" << title(widget->loginInfoButton) << "\n";
    std::cout << "chooseVehicle\t" << title(widget->chooseVehicleButton) << "\n";
    host->show();
    std::cout << "loading\t" << infoText() << "\n";
    if (!RunLoop::main().runUntil([&] { return !widget->isLoading(); }, std::chrono::seconds(20)))
        return 1;
    std::cout << "ended\t" << infoText() << std::endl;
    host->hide();
    host.reset();
    RunLoop::main().runUntilIdle();
    return 0;
}
