// A record too large for the widget's defaults: the cache keeps the last record it can hold.
#include "tests/widget/WidgetFixture.h"

#include "model/Live.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogContains.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using platform::UpdateResult;

namespace {

using WidgetCacheSize = WidgetTest;

// A "/live" answer of the exact service for the widget vehicle, with the street and speed given.
std::string liveAnswer(const std::string& street, const std::string& speed) {
    return R"({"total":1,"error":{"code":200,"description":"OK"},"live":{"datetime":"2026-12-14 10:00:00",)"
           R"("vehicles":{"vehicleId":1001,"name":"Van","registration":"ZG-1","mapLineColor":"#f80",)"
           R"("icon":"car"},"active":"1","speed":")" +
           speed +
           R"(","powerSupply":"12.6","sig":"4","direction":"90","fuel":"40","fuelType":"l",)"
           R"("rpm":"2100","odometer":"120000","led":{"z1":"#f00","z3":"#0f0","z4":"#00f","z6":"#fff",)"
           R"("z8":"#000","z14":"#f80","z23":"#888","z28":"#123","z33":"#abc"},"street":")" +
           street + R"(","temp":"21","location":{"lat":"45.81","lon":"15.98"}}})";
}

// What the widget's defaults keep beside their file: the file, its lock and copies moved aside.
std::vector<std::string> defaultsEntries(const std::filesystem::path& file) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(WidgetCacheSize, aRecordTooLargeToCacheLeavesTheLastOneAndTheNextOrdinaryOneIsCached) {
    // With the rest of the record, just past the 4 MiB a defaults file may hold: every copy of it
    // costs, the more so under the thread checker.
    const std::string hugeStreet(4 * 1024 * 1024, 's');
    const std::string hugeAnswer = liveAnswer(hugeStreet, "70");
    // The server's thread takes the answers the test sets between starts: the ordinary one, then
    // the huge one for every later request.
    std::mutex answersMutex;
    std::optional<std::string> ordinary;
    LocalHttpServer exact;
    exact.setHandler("/live", [&](const auto&) {
        std::lock_guard lock(answersMutex);
        if (!ordinary)
            return LocalHttpServer::Response::json(hugeAnswer);
        return LocalHttpServer::Response::json(*std::exchange(ordinary, std::nullopt));
    });
    logInInTheApp();
    chooseWidgetVehicleInTheApp(int64_t{kVehicle});
    const auto file = widgetDefaults()->filePath();

    // Three starts, each answered with the huge record after the ordinary one was cached.
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        {
            std::lock_guard lock(answersMutex);
            ordinary = liveAnswer("Main Street", std::to_string(50 + start));
        }
        loadWidget(exact.baseURL());
        showWidgetAndWait();
        waitForLoad();
        ASSERT_TRUE(cachedText());
        EXPECT_NE(cachedText()->find("\"" + std::to_string(50 + start) + "\""), std::string::npos);

        platform::Log::clearCapture();
        EXPECT_EQ(requestUpdate(), UpdateResult::NewData);
        ASSERT_TRUE(widget->live());
        EXPECT_EQ(widget->live()->street.size(), hugeStreet.size()) << "the widget shows what came";
        ASSERT_TRUE(cachedText());
        EXPECT_NE(cachedText()->find("\"" + std::to_string(50 + start) + "\""), std::string::npos);
        EXPECT_TRUE(logContains("not written: the value under KEY_LIVE would make it larger than"));
        EXPECT_LT(std::filesystem::file_size(file), 64u * 1024u);
        finish();

        // The next start shows the last record that could be kept.
        ASSERT_TRUE(fleet->addFault({{"path", "/live"}, {"delayMs", 60000}}));
        loadWidget();
        ASSERT_TRUE(widget->live());
        EXPECT_EQ(widget->live()->street, "Main Street");
        finish();
    }
    EXPECT_EQ(defaultsEntries(file),
              (std::vector<std::string>{file.filename().string(), file.filename().string() + ".lock"}));
}

} // namespace
