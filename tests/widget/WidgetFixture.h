#pragma once

#include "platform/extension/WidgetHost.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkReachabilityManager.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "widget/interface/MainInterface.h"
#include "service/API.h"
#include "tests/support/UiDriver.h"
#include "tests/widget/FleetServiceProcess.h"
#include "widget/TodayViewController.h"
#include "tests/support/QuietFork.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the three states look like: which of the meter and the two buttons show, and the height.
struct WidgetState {
    const char* name;
    bool meterShown;
    bool chooseVehicleShown;
    bool loginInfoShown;
    double height;
};
inline constexpr WidgetState kLoginInfoState{"login info", false, false, true, 37.0};
inline constexpr WidgetState kChooseVehicleState{"choose vehicle", false, true, false, 37.0};
inline constexpr WidgetState kVehicleState{"vehicle", true, false, false, 250.0};

// A colour as 0xRRGGBBAA, each component rounded to a byte.
inline uint32_t toRGBA(const platform::Color& color) {
    auto byte = [](double component) { return uint32_t(std::lround(component * 255.0)) & 0xFFu; };
    return byte(color.red) << 24 | byte(color.green) << 16 | byte(color.blue) << 8 | byte(color.alpha);
}

// Runs the body in a second process on the same data root, as the app would, and gives its exit
// status: 0 when the body returned true.
inline int inOtherProcess(const std::function<bool()>& body) {
    const pid_t pid = quietFork();
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The widget as the notification centre runs it, the fleet service executable behind it, and the
// app's side of the shared login and widget vehicle.
class WidgetTest : public ::testing::Test {
protected:
    using Reachability = platform::NetworkReachabilityManager::Status;

    static void SetUpTestSuite() { fleet = new FleetServiceProcess(); }
    static void TearDownTestSuite() {
        delete fleet;
        fleet = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(fleet && fleet->isRunning()) << "the fleet service did not start";
        startFresh();
    }
    void TearDown() override { finish(); }

    // No session, no widget vehicle, no cache, a service without faults and with an empty journal.
    void startFresh() {
        platform::UserDefaults::setStandardDomain("glancer");
        widgetDefaults()->removeObjectForKey(kLiveCacheKey);
        API::keychain().resetKeychainItem();
        platform::UserDefaults(VELMORO_APP_GROUP).removeObjectForKey(kWidgetVehicleKey);
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(Reachability::ReachableViaWiFi);
        fleet->clearFaults();
        clearJournals();
        registerMainInterface();
    }

    // Lets the answers still on their way arrive (they would reach the next case) and drops the widget.
    void finish() {
        fleet->clearFaults();
        if (widget) {
            EXPECT_TRUE(
                ui.runUntil([&] { return !widget->isLoading() && host->pendingUpdates() == 0; }, kWait));
        }
        // A load can outlive the loading flag (a state without a vehicle clears it): every request
        // the widget sent to the service must have its answer.
        EXPECT_TRUE(
            ui.runUntil([&] { return fleet->requestsTo("/live").size() >= sentLiveRequests(); }, kWait));
        ui.runUntilIdle();
        host.reset();
        widget.reset();
        platform::NetworkReachabilityManager::sharedManager().overrideStatus(std::nullopt);
    }

    static std::shared_ptr<platform::UserDefaults> widgetDefaults() {
        return platform::UserDefaults::standardUserDefaults();
    }

    // --- the app's side ---
    // A login in the app: the service's token in the shared keychain item.
    std::string logInInTheApp() {
        token = fleet->login();
        EXPECT_FALSE(token.empty());
        API::keychain().setObject(token, platform::KeychainAttribute::ValueData);
        return token;
    }
    static void chooseWidgetVehicleInTheApp(const platform::DefaultsValue& value) {
        platform::UserDefaults(VELMORO_APP_GROUP).setObject(value, kWidgetVehicleKey);
    }

    // --- the system's side ---
    // The notification centre loads the widget from its interface file; the widget is then
    // pointed at the test's service (it set the built-in base URL while loading).
    std::shared_ptr<TodayViewController> loadWidget(const std::string& baseURL = fleet->baseURL(),
                                                    platform::ExtensionInfo info = {}) {
        info.mainInterface = kMainInterfaceName;
        host = std::make_shared<platform::WidgetHost>(info);
        EXPECT_TRUE(host->load());
        widget = std::dynamic_pointer_cast<TodayViewController>(host->viewController());
        EXPECT_TRUE(widget);
        API::setAPIBaseURLWithString(baseURL);
        return widget;
    }
    // The widget comes on screen and its load is answered.
    void showWidgetAndWait() {
        host->show();
        waitForLoad();
    }
    void waitForLoad() {
        ASSERT_TRUE(ui.runUntil([&] { return !widget->isLoading(); }, kWait));
    }
    // The widget leaves the screen and comes back.
    void reopenWidget() {
        host->hide();
        showWidgetAndWait();
    }
    // An update request of the system and the widget's answer.
    std::optional<platform::UpdateResult> requestUpdate() {
        std::optional<platform::UpdateResult> result;
        host->requestUpdate([&](platform::UpdateResult r) { result = r; });
        ui.runUntil([&] { return result.has_value(); }, kWait);
        return result;
    }

    // --- what the user sees ---
    ::testing::AssertionResult showsState(const WidgetState& state) const {
        const bool meter = !widget->meterView.lock()->isHidden();
        const bool choose = !widget->chooseVehicleButton.lock()->isHidden();
        const bool login = !widget->loginInfoButton.lock()->isHidden();
        const double height = widget->preferredContentSize().height;
        if (meter == state.meterShown && choose == state.chooseVehicleShown &&
            login == state.loginInfoShown && height == state.height &&
            widget->preferredContentSize().width == 0.0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected the " << state.name << " state; meter " << (meter ? "shown" : "hidden")
               << ", choose vehicle " << (choose ? "shown" : "hidden") << ", login info "
               << (login ? "shown" : "hidden") << ", height " << height;
    }
    std::string infoText() const { return widget->infoLabel.lock()->text(); }
    std::string speedText() const { return widget->speedLabel.lock()->text(); }
    std::string odometerText() const { return widget->odometerLabel.lock()->text(); }
    bool spinnerRuns() const { return widget->loadingIndicator.lock()->isAnimating(); }
    platform::AffineTransform speedNeedle() const { return widget->handSpeedImageView.lock()->transform(); }
    platform::AffineTransform rpmNeedle() const { return widget->handRPMImageView.lock()->transform(); }
    std::vector<std::optional<platform::Color>> lampColors() const {
        std::vector<std::optional<platform::Color>> colors;
        for (const auto& lamp : {widget->z1ImageView, widget->z3ImageView, widget->z4ImageView,
                                 widget->z6ImageView, widget->z8ImageView, widget->z14ImageView,
                                 widget->z23ImageView, widget->z28ImageView, widget->z33ImageView})
            colors.push_back(lamp.lock()->backgroundColor());
        return colors;
    }
    // Everything the meter shows, to compare before and after.
    struct Meter {
        std::string speed, odometer, info;
        platform::AffineTransform speedNeedle, rpmNeedle;
        std::vector<std::optional<platform::Color>> lamps;
        bool operator==(const Meter&) const = default;
    };
    Meter meter() const {
        return {speedText(), odometerText(), infoText(), speedNeedle(), rpmNeedle(), lampColors()};
    }
    bool meterIsCleared() const {
        const Meter m = meter();
        for (const auto& lamp : m.lamps)
            if (lamp != platform::Color::darkGrayColor())
                return false;
        return m.speed.empty() && m.odometer.empty() && m.info.empty() && m.speedNeedle.isIdentity() &&
               m.rpmNeedle.isIdentity();
    }

    // Forgets the requests the service answered and the widget sent so far.
    static void clearJournals() {
        fleet->clearRequests();
        platform::Log::clearCapture();
    }
    // The "/live" requests the widget sent to the test's service since the journals were cleared.
    static size_t sentLiveRequests() {
        size_t count = 0;
        for (const auto& line : platform::Log::capturedLines())
            if (line.rfind("REQUEST: " + fleet->baseURL() + "/live", 0) == 0)
                ++count;
        return count;
    }

    std::optional<std::string> cachedText() const { return widgetDefaults()->stringForKey(kLiveCacheKey); }

    // The "/live" requests that reached the service, by the vehicle id they asked for.
    std::vector<std::string> liveRequestsVehids() const {
        std::vector<std::string> ids;
        for (const auto& entry : fleet->requestsTo("/live"))
            ids.push_back(entry.query.count("vehid") ? entry.query.at("vehid") : "(none)");
        return ids;
    }

    static constexpr std::chrono::milliseconds kWait{10000};
    static constexpr int64_t kVehicle = 1001;
    static constexpr int64_t kOtherVehicle = 1002;

    static inline FleetServiceProcess* fleet = nullptr;
    UiDriver ui;
    std::shared_ptr<platform::WidgetHost> host;
    std::shared_ptr<TodayViewController> widget;
    std::string token;
};
