// The widget hands over to the app through URLs of the app's scheme: to the running app, or by
// starting it.
#include "tests/widget/WidgetFixture.h"

#include "platform/foundation/DataRoot.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Adds the app's side to the widget fixture: a listener for the app's URL scheme and the URLs it
// has received, in the order they arrived.
class WidgetHandOver : public WidgetTest {
protected:
    // The app, running: it takes the URLs of its scheme.
    void runTheApp() {
        // Each URL the listener takes is appended to received, so tests compare whole sequences or
        // the last one.
        listener = platform::URLListener::listen("velmorocom",
                                                 [this](const std::string& url) { received.push_back(url); });
        ASSERT_TRUE(listener);
    }
    void TearDown() override {
        // The listener goes first, so no URL is taken while the base teardown lets the widget's
        // remaining loads finish.
        listener.reset();
        WidgetTest::TearDown();
    }
    // Taps the control and waits for the app to receive the URL.
    void tapAndWaitForTheApp(const std::shared_ptr<platform::View>& control) {
        // The count is taken before the tap, so the wait ends only on a URL caused by this tap and
        // not on one received earlier.
        const size_t before = received.size();
        ASSERT_TRUE(ui.tap(control));
        ASSERT_TRUE(ui.runUntil([&] { return received.size() > before; }, kWait));
    }

    std::unique_ptr<platform::URLListener> listener;
    std::vector<std::string> received;
};

TEST_F(WidgetHandOver, theButtonsAndTheMeterOpenTheRunningApp) {
    runTheApp();

    loadWidget();
    host->show();
    waitForLoad();
    tapAndWaitForTheApp(widget->loginInfoButton.lock());
    // With no session the widget shows the login info button, and its URL opens the app's home.
    EXPECT_EQ(received, std::vector<std::string>{"velmorocom://home"});
    finish();

    logInInTheApp();
    loadWidget();
    showWidgetAndWait();
    // Clearing the journal here means the check below sees only requests caused by the tap.
    clearJournals();
    tapAndWaitForTheApp(widget->chooseVehicleButton.lock());
    EXPECT_EQ(received.back(), "velmorocom://vehicles");
    // Handing over changes nothing in the widget.
    EXPECT_TRUE(showsState(kChooseVehicleState));
    EXPECT_TRUE(fleet->requests().empty());
    finish();

    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    showWidgetAndWait();
    const Meter shown = meter();
    auto meterView = widget->meterView.lock();
    // The meter's last subview takes the tap; the third URL, after the two above, is the meter's.
    ASSERT_TRUE(ui.tap(meterView->subviews().back()));
    ASSERT_TRUE(ui.runUntil([&] { return received.size() == 3; }, kWait));
    EXPECT_EQ(received.back(), "velmorocom://home");
    EXPECT_EQ(meter(), shown);
    EXPECT_TRUE(showsState(kVehicleState));
}

TEST_F(WidgetHandOver, theActionsOpenTheirURLsInTheOrderTheyWereSent) {
    runTheApp();
    loadWidget();
    // The actions are called directly on a widget that was never shown, so the order of the URLs
    // depends on the sending alone.
    widget->chooseVehicle(platform::Sender{});
    widget->gotoApp(platform::Sender{});
    widget->chooseVehicle(platform::Sender{});
    ASSERT_TRUE(ui.runUntil([&] { return received.size() == 3; }, kWait));
    EXPECT_EQ(received, (std::vector<std::string>{"velmorocom://vehicles", "velmorocom://home",
                                                  "velmorocom://vehicles"}));
}

TEST_F(WidgetHandOver, aURLStartsTheAppWhenItDoesNotRun) {
    const auto startedWith = platform::dataRoot() / "app-started-with";
    // An earlier run's file would satisfy the wait below at once.
    std::filesystem::remove(startedWith);
    platform::ExtensionInfo info;
    info.containingApplicationScheme = "velmorocom";
    info.containingApplicationExecutable = APP_STAND_IN_EXECUTABLE;
    logInInTheApp();
    loadWidget(fleet->baseURL(), info);
    host->registerContainingApplication();
    showWidgetAndWait();

    ASSERT_TRUE(ui.tap(widget->chooseVehicleButton.lock()));
    ASSERT_TRUE(ui.runUntil([&] { return std::filesystem::exists(startedWith); }, kWait));
    std::ifstream file(startedWith);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "velmorocom://vehicles");
}

} // namespace
