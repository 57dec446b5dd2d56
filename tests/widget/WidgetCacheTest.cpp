// The last good live record, kept in the widget's own defaults for its next start.
#include "tests/widget/WidgetFixture.h"

#include "model/Live.h"
#include "tests/support/LocalHttpServer.h"

using platform::UpdateResult;

namespace {

using WidgetCache = WidgetTest;

// A "/live" answer of the exact service for one vehicle.
std::string liveAnswer(int64_t vehicleId, const std::string& speed) {
    return R"({"total":1,"error":{"code":200,"description":"OK"},"live":{"datetime":"2026-12-14 10:00:00",)"
           R"("vehicles":{"vehicleId":)" +
           std::to_string(vehicleId) +
           R"(,"name":"Van","registration":"ZG-1","mapLineColor":"#f80","icon":"car"},"active":"1","speed":")" +
           speed +
           R"(","powerSupply":"12.6","sig":"4","direction":"90","fuel":"40","fuelType":"l","rpm":"2100",)"
           R"("odometer":"120000","led":{"z1":"#f00","z3":"#0f0","z4":"#00f","z6":"#fff","z8":"#000",)"
           R"("z14":"#f80","z23":"#888","z28":"#123","z33":"#abc"},"street":"Main Street","temp":"21",)"
           R"("location":{"lat":"45.81","lon":"15.98"}}})";
}

TEST_F(WidgetCache, theCachedRecordComesBackAtTheNextStartWithTheSameValues) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    showWidgetAndWait();
    const auto first = widget->live();
    ASSERT_TRUE(first);
    const Meter shown = meter();
    finish();

    // The next start paints the cached record before any answer, and says nothing of loading.
    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"delayMs", 60000}}));
    loadWidget();
    ASSERT_TRUE(widget->live());
    EXPECT_EQ(widget->live()->toJSON(), first->toJSON());
    EXPECT_EQ(meter(), shown);
    host->show();
    EXPECT_EQ(infoText(), shown.info);
    EXPECT_TRUE(spinnerRuns());
}

TEST_F(WidgetCache, aRecordOfAnotherVehicleIsHeldButNotShown) {
    LocalHttpServer exact;
    exact.setHandler("/live", [](const auto&) {
        return LocalHttpServer::Response::json(liveAnswer(kOtherVehicle, "77"));
    });
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget(exact.baseURL());

    // A good answer for another vehicle is held and cached; the meter stays cleared.
    showWidgetAndWait();
    ASSERT_TRUE(widget->live());
    EXPECT_EQ(widget->live()->vehicle()->vehicleId, kOtherVehicle);
    EXPECT_TRUE(meterIsCleared());
    ASSERT_TRUE(cachedText());
    EXPECT_NE(cachedText()->find("\"77\""), std::string::npos);
    finish();

    // At the next start the cached record of the other vehicle is held, so no "Loading..." shows,
    // and the meter is clear until the widget vehicle's answer comes.
    ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"delayMs", 60000}}));
    loadWidget();
    ASSERT_TRUE(widget->live());
    EXPECT_TRUE(meterIsCleared());
    host->show();
    ASSERT_TRUE(ui.runUntil([&] { return fleet->waitingAnswers() == 1; }, kWait));
    EXPECT_EQ(infoText(), "");
    EXPECT_TRUE(meterIsCleared());
    fleet->clearFaults();
    waitForLoad();
    EXPECT_FALSE(meterIsCleared());
    EXPECT_EQ(widget->live()->vehicle()->vehicleId, kVehicle);
}

TEST_F(WidgetCache, aCacheThatDoesNotMapLeavesTheWidgetWithoutARecord) {
    const std::string texts[] = {"{", "[]", R"({"datetime":"2026-12-14 10:00:00"})", ""};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        startFresh();
        logInInTheApp();
        chooseWidgetVehicleInTheApp(int64_t{kVehicle});
        widgetDefaults()->setObject(text, kLiveCacheKey);
        ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"status", 500}}));
        loadWidget();
        EXPECT_EQ(widget->live(), nullptr);
        EXPECT_TRUE(meterIsCleared());
        host->show();
        EXPECT_EQ(infoText(), "Loading...");
        waitForLoad();
        // A failed load leaves the cache as it was.
        EXPECT_EQ(cachedText(), text);
        finish();
    }
    // A cache that is not a text at all, for a widget that would show a record: none shows, and the
    // next good answer takes the cache's place.
    startFresh();
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    widgetDefaults()->setObject(int64_t{5}, kLiveCacheKey);
    loadWidget();
    EXPECT_EQ(widget->live(), nullptr);
    EXPECT_TRUE(meterIsCleared());
    host->show();
    EXPECT_EQ(infoText(), "Loading...");
    waitForLoad();
    ASSERT_TRUE(widget->live());
    EXPECT_EQ(widget->live()->vehicle()->vehicleId, kVehicle);
    EXPECT_FALSE(meterIsCleared());
    ASSERT_TRUE(cachedText());
    EXPECT_EQ(Live::fromJSONString(*cachedText()).record->toJSON(), widget->live()->toJSON());
}

TEST_F(WidgetCache, theLastGoodAnswerStaysCachedThroughLogoutAndStateChanges) {
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    loadWidget();
    EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
    const auto cached = cachedText();
    ASSERT_TRUE(cached);

    platform::UserDefaults(VELMORO_APP_GROUP).removeObjectForKey(kWidgetVehicleKey);
    reopenWidget();
    EXPECT_TRUE(showsState(kChooseVehicleState));
    API::keychain().resetKeychainItem();
    reopenWidget();
    EXPECT_TRUE(showsState(kLoginInfoState));
    EXPECT_EQ(cachedText(), cached);
}

} // namespace
