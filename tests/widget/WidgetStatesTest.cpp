// The widget's three states, its loads on appearing and its answers to the system's update requests.
#include "tests/widget/WidgetFixture.h"

using platform::UpdateResult;

namespace {

using WidgetStates = WidgetTest;

// The login and "WidgetVehicle" as the app left them: the state the widget shows when it loads,
// and what a later update request of the system reports and asks the service for.
TEST_F(WidgetStates, stateAtLoadAndUpdateResultFollowTheLoginAndTheWidgetVehicle) {
    // One row per combination of login and widget vehicle. Each row gives the state and window
    // height at load, the update's result, the state after the update, and the vehicle ids the
    // update asked the service for.
    struct Case {
        const char* name;
        bool loggedIn;
        // Holds the value the app stores as widget vehicle; nullopt leaves it unset. The text row
        // checks that "1001" counts the same as the number.
        std::optional<platform::DefaultsValue> widgetVehicle;
        WidgetState atLoad;
        UpdateResult result;
        WidgetState afterUpdate;
        std::vector<std::string> liveRequests;
    };
    // Zero and negative vehicles still show the vehicle state at load, but the update answers
    // NoData, switches to choose-vehicle and sends no request. While logged out, updates report
    // NewData and stay on the login info without asking the service.
    const Case cases[] = {
        {"first start", false, std::nullopt, kLoginInfoState, UpdateResult::NewData, kLoginInfoState, {}},
        {"logged out, vehicle left",
         false,
         int64_t{kVehicle},
         kLoginInfoState,
         UpdateResult::NewData,
         kLoginInfoState,
         {}},
        {"no widget vehicle",
         true,
         std::nullopt,
         kChooseVehicleState,
         UpdateResult::NoData,
         kChooseVehicleState,
         {}},
        {"widget vehicle",
         true,
         int64_t{kVehicle},
         kVehicleState,
         UpdateResult::NewData,
         kVehicleState,
         {"1001"}},
        {"widget vehicle 0", true, int64_t{0}, kVehicleState, UpdateResult::NoData, kChooseVehicleState, {}},
        {"negative widget vehicle",
         true,
         int64_t{-5},
         kVehicleState,
         UpdateResult::NoData,
         kChooseVehicleState,
         {}},
        {"widget vehicle as text",
         true,
         std::string("1001"),
         kVehicleState,
         UpdateResult::NewData,
         kVehicleState,
         {"1001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from empty settings and ends with finish(), so no login, vehicle or
        // cache carries over to the next row.
        startFresh();
        if (c.loggedIn)
            logInInTheApp();
        if (c.widgetVehicle)
            chooseWidgetVehicleInTheApp(*c.widgetVehicle);

        loadWidget();
        EXPECT_TRUE(showsState(c.atLoad));
        // Each state has its own height, and the host's window follows it both at load and after
        // the update.
        EXPECT_EQ(host->window()->frame().height(), c.atLoad.height);
        // Loading alone starts nothing; the spinner runs only once the widget appears.
        EXPECT_FALSE(spinnerRuns());

        EXPECT_EQ(requestUpdate(), c.result);
        EXPECT_TRUE(showsState(c.afterUpdate));
        EXPECT_EQ(host->window()->frame().height(), c.afterUpdate.height);
        // The widget is never shown in this test, so these ids come from the update alone.
        EXPECT_EQ(liveRequestsVehids(), c.liveRequests);
        finish();
    }
}

TEST_F(WidgetStates, firstStartLoggedOutAsksForVehicleZeroOnAppearingAndReportsTheFailure) {
    loadWidget();
    host->show();
    // Right after show, the load has already started: the info line reads Loading..., the spinner
    // turns and isLoading is set.
    EXPECT_EQ(infoText(), "Loading...");
    EXPECT_TRUE(spinnerRuns());
    EXPECT_TRUE(widget->isLoading());

    waitForLoad();
    EXPECT_EQ(infoText(), "Unable to update vehicle data");
    EXPECT_FALSE(spinnerRuns());
    // Even logged out with no widget vehicle, the appearance requests vehicle "0", and its failure
    // writes no cache.
    EXPECT_EQ(liveRequestsVehids(), std::vector<std::string>{"0"});
    EXPECT_TRUE(showsState(kLoginInfoState));
    EXPECT_EQ(cachedText(), std::nullopt);
}

TEST_F(WidgetStates, withoutAWidgetVehicleEveryAppearanceStillAsksForVehicleZero) {
    logInInTheApp();
    loadWidget();
    showWidgetAndWait();
    reopenWidget();
    // Each appearance makes one more request for vehicle "0", so two appearances give two entries.
    EXPECT_EQ(liveRequestsVehids(), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(infoText(), "Unable to update vehicle data");
    EXPECT_TRUE(showsState(kChooseVehicleState));
    // The unknown vehicle's 404 is no reason to end the session.
    EXPECT_TRUE(API::isLogged());
}

TEST_F(WidgetStates, aVehiclePickedInTheAppShowsOnlyFromTheNextAppearance) {
    logInInTheApp();
    loadWidget();
    showWidgetAndWait();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});

    // The loaded widget keeps the vehicle it read at load. Updates therefore report NoData and
    // stay on choose-vehicle until the next appearance rereads the setting.
    EXPECT_EQ(requestUpdate(), UpdateResult::NoData);
    EXPECT_EQ(requestUpdate(), UpdateResult::NoData);
    EXPECT_TRUE(showsState(kChooseVehicleState));

    reopenWidget();
    EXPECT_TRUE(showsState(kVehicleState));
    EXPECT_EQ(widget->vehicleId(), kVehicle);
    EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
}

TEST_F(WidgetStates, anUpdateAfterTheAppLoggedOutDropsTheRecordAndShowsTheLoginInfo) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    showWidgetAndWait();
    ASSERT_TRUE(widget->live());
    const auto cached = cachedText();
    ASSERT_TRUE(cached);

    // Resetting the keychain logs the app out. Clearing the journals makes the request check below
    // count only what the update sends.
    API::keychain().resetKeychainItem();
    clearJournals();
    // The update reports NewData though it asks the service nothing: the new content is the
    // dropped record and the switch to the login info.
    EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
    EXPECT_TRUE(showsState(kLoginInfoState));
    EXPECT_EQ(widget->vehicleId(), 0);
    EXPECT_EQ(widget->live(), nullptr);
    // The info line shows in this state too: it no longer names the vehicle.
    EXPECT_EQ(infoText(), "");
    EXPECT_TRUE(liveRequestsVehids().empty());
    // The cache keeps the last good answer.
    EXPECT_EQ(cachedText(), cached);
}

TEST_F(WidgetStates, aGoodUpdatePaintsTheAnswerAsReceivedAndCachesIt) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    // The meter starts blank, so every value checked below comes from the update.
    ASSERT_TRUE(meterIsCleared());

    EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
    // The fake service's answer for this token and vehicle, read back so each label can be
    // compared with the text it carried.
    const auto sent = fleet->live(token, kVehicle);
    ASSERT_TRUE(sent.is_object());
    EXPECT_EQ(speedText(), sent["speed"].get<std::string>());
    EXPECT_EQ(odometerText(), sent["odometer"].get<std::string>());
    EXPECT_EQ(infoText(), sent["vehicles"]["name"].get<std::string>() + " " +
                              sent["vehicles"]["registration"].get<std::string>() + " (" +
                              sent["datetime"].get<std::string>() + ")\n" +
                              sent["street"].get<std::string>());
    // The expected needle uses the widget's own angle function on the received rpm, with the rev
    // scale's top and sweep.
    EXPECT_EQ(rpmNeedle(), platform::AffineTransform::makeRotation(TodayViewController::needleAngle(
                               sent["rpm"].get<std::string>(), kRPMTop, kRPMSweepDegrees)));
    EXPECT_EQ(lampColors()[0], TodayViewController::colorFromHexString(sent["led"]["z1"].get<std::string>()));
    ASSERT_TRUE(cachedText());
    // The cache holds the painted record serialised. It is compared as parsed JSON, so key order
    // and spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(*cachedText()), widget->live()->toJSON());
    // An update touches neither the spinner nor the loading flag.
    EXPECT_FALSE(spinnerRuns());
    EXPECT_FALSE(widget->isLoading());
}

TEST_F(WidgetStates, failedUpdatesReportFailureAndChangeNothingOnScreen) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    showWidgetAndWait();
    const Meter shown = meter();
    const auto cached = cachedText();
    ASSERT_FALSE(shown.speed.empty());

    struct Case {
        const char* name;
        nlohmann::json fault;
    };
    // Four distinct ways the live request fails: an error status, an error code inside the reply,
    // a body that is not JSON, and a connection closed before any byte.
    const Case faults[] = {
        {"server error", {{"path", "/live"}, {"status", 500}}},
        {"envelope with an error code",
         {{"path", "/live"}, {"errorCode", 500}, {"errorDescription", "Down"}}},
        {"not JSON", {{"path", "/live"}, {"body", "<html>"}, {"contentType", "text/html"}}},
        {"connection dropped", {{"path", "/live"}, {"close", true}, {"closeAfterBytes", 0}}},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fleet->addFault(c.fault));
        EXPECT_EQ(requestUpdate(), UpdateResult::Failed);
        // A failed update leaves the meter, the cache and the state exactly as the last good
        // answer set them.
        EXPECT_EQ(meter(), shown);
        EXPECT_EQ(cachedText(), cached);
        EXPECT_TRUE(showsState(kVehicleState));
    }

    // No network at all.
    API::setAPIBaseURLWithString("http://127.0.0.1:1");
    EXPECT_EQ(requestUpdate(), UpdateResult::Failed);
    EXPECT_EQ(meter(), shown);
    EXPECT_TRUE(API::isLogged());
}

TEST_F(WidgetStates, aFailedLoadOnAppearingKeepsTheMeterAndSaysSoInTheInfoLine) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    showWidgetAndWait();
    const Meter shown = meter();
    const auto cached = cachedText();

    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"status", 500}}));
    reopenWidget();
    EXPECT_EQ(infoText(), "Unable to update vehicle data");
    EXPECT_FALSE(spinnerRuns());
    Meter now = meter();
    // Unlike an update, a failed load on appearing rewrites the info line. Copying the old info
    // back lets the rest of the meter be compared exactly.
    now.info = shown.info;
    EXPECT_EQ(now, shown);
    EXPECT_EQ(cachedText(), cached);
    EXPECT_TRUE(widget->live());
}

TEST_F(WidgetStates, oneLoadAtATimeOnAppearingButAnUpdateDoesNotWaitForIt) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    // The 60-second delay holds the answer, so the load started by show stays in flight.
    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"delayMs", 60000}}));
    host->show();
    ASSERT_TRUE(ui.runUntil([&] { return fleet->waitingAnswers() == 1; }, kWait));
    // Called while a load is running, so it adds no request of its own.
    widget->loadData();
    ASSERT_TRUE(widget->isLoading());

    // The update answers without waiting for the held load, which is still running afterwards.
    EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
    EXPECT_TRUE(widget->isLoading());
    fleet->clearFaults();
    waitForLoad();
    // Two requests in all: one from showing and one from the update, none from the extra loadData
    // call.
    EXPECT_EQ(liveRequestsVehids(), (std::vector<std::string>{"1001", "1001"}));
}

} // namespace
