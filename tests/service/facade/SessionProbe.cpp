// Stands in for the app around the service client: an application delegate that records when it
// is asked for the main or login screen, and the toasts that were shown over its window.
#include "tests/service/facade/FacadeFixture.h"

#include "app/session/MainOrLoginDelegate.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace {

class RecordingDelegate : public platform::ApplicationDelegate, public MainOrLoginDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(platform::Application&,
                                                  const platform::LaunchOptions&) override {
        setWindow(std::make_shared<platform::Window>());
        return true;
    }
    void showMainOrLogin() override {
        choices.push_back({API::isLogged(), platform::Toast::shownToasts().size()});
    }

    std::vector<probe::ScreenChoice> choices;
};

std::shared_ptr<RecordingDelegate>& recorder() {
    static std::shared_ptr<RecordingDelegate> delegate;
    return delegate;
}

} // namespace

namespace probe {

void install() {
    auto& application = platform::Application::sharedApplication();
    if (recorder() && application.delegate() == recorder())
        return;
    recorder() = std::make_shared<RecordingDelegate>();
    application.launch(recorder(), platform::ApplicationInfo{"", ""});
}

void reset() {
    recorder()->choices.clear();
    // Toasts of earlier tests run their course and leave the window.
    auto& clock = dynamic_cast<platform::ManualClock&>(platform::Clock::current());
    for (int i = 0; i < 60 && !platform::Toast::visibleToastViews().empty(); ++i)
        clock.advance(1.0);
    platform::Toast::clearShownToasts();
}

std::vector<std::string> messages() {
    std::vector<std::string> texts;
    for (const auto& toast : platform::Toast::shownToasts())
        texts.push_back(toast.text);
    return texts;
}

std::vector<ScreenChoice> screenChoices() {
    return recorder()->choices;
}

} // namespace probe
