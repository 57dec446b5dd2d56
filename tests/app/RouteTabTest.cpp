// The Route tab: the rows of a day, the loading row that asks for nothing, days notified while a
// day loads, failures, the background, and two answers for one day that must not show twice.
#include "tests/app/TabFixture.h"

#include "app/vehicle/RouteDetailViewController.h"
#include "app/vehicle/VehicleRouteTableViewCell.h"
#include "platform/net/RequestsInFlight.h"
#include "platform/ui/Label.h"

using namespace platform;

namespace {

nlohmann::json routeEntry(int64_t lp, const std::string& distance) {
    return {{"lp", lp},
            {"status", lp % 2 ? "Driving" : "Parking"},
            {"timeFrom", "08:0" + std::to_string(lp % 10) + ":00"},
            {"timeTo", "08:3" + std::to_string(lp % 10) + ":00"},
            {"duration", "00:30:00"},
            {"distance", distance},
            {"from", "From " + std::to_string(lp)},
            {"to", "To " + std::to_string(lp)}};
}

nlohmann::json routeAnswer(int64_t total, const std::vector<nlohmann::json>& entries) {
    return {{"total", total}, {"error", {{"code", 200}, {"description", "OK"}}}, {"route", entries}};
}

class RouteTab : public TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        tab = showTab<RouteDetailViewController>("RouteDetailVC");
        ASSERT_TRUE(tab);
        table = tab->itemsTableView.lock();
        ASSERT_TRUE(table);
    }

    // The six texts of each entry row, as shown; "loading" for a spinning loading row.
    std::vector<std::vector<std::string>> rows() const {
        std::vector<std::vector<std::string>> shown;
        for (long row = 0; row < rowCount(table); ++row) {
            if (isSpinningLoadingRow(table, row)) {
                shown.push_back({"loading"});
                continue;
            }
            auto cell = std::dynamic_pointer_cast<VehicleRouteTableViewCell>(cellAt(table, row));
            if (!cell) {
                shown.push_back({"?"});
                continue;
            }
            shown.push_back({cell->statusLabel.lock()->text(), cell->timeLabel.lock()->text(),
                             cell->durationLabel.lock()->text(), cell->distanceLabel.lock()->text(),
                             cell->fromLabel.lock()->text(), cell->toLabel.lock()->text()});
        }
        return shown;
    }
    // The rows the service's route for the day should give.
    std::vector<std::vector<std::string>> serviceRows(const std::string& day) const {
        const auto answer =
            serviceAnswer("/route?vehid=" + std::to_string(vehicle->vehicleId) + "&date=" + day);
        std::vector<std::vector<std::string>> expected;
        for (const auto& entry : answer["route"])
            expected.push_back({entry["status"], entry["timeFrom"], entry["duration"],
                                entry["distance"].get<std::string>() + " km", entry["from"], entry["to"]});
        return expected;
    }
    static std::vector<std::vector<std::string>> loadingOnly() { return {{"loading"}}; }

    // The next request for the route is held until released, and then fails with the status.
    int64_t holdAndFailNext(int status) {
        fleet::Fault failing;
        failing.path = "/route";
        failing.status = status;
        failing.delayMs = 600000;
        return service->faults().add(failing);
    }
    // Runs the main loop until the answers released so far have reached the tab, while this many
    // of its requests are still held.
    ::testing::AssertionResult waitUntilRunning(size_t count) {
        if (!ui.runUntil([&] { return RequestsInFlight::count() == count; }))
            return ::testing::AssertionFailure()
                   << RequestsInFlight::count() << " requests running, not " << count;
        ui.runUntilIdle();
        return ::testing::AssertionSuccess();
    }

    // Notifies the day and waits for its answer.
    void show(const std::string& day) {
        postDate(day);
        ASSERT_TRUE(waitForAnswers(tab));
    }

    std::shared_ptr<RouteDetailViewController> tab;
    std::shared_ptr<TableView> table;
};

TEST_F(RouteTab, startsOnTodayWithoutRowsAndAsksForNothing) {
    EXPECT_EQ(tab->date(), day());
    EXPECT_EQ(rowCount(table), 0);
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_TRUE(requests("/route").empty());
}

// The rows follow the answer: its entries in order, 265 points each, and a loading row of
// 60 points while `total` differs from the entries held; that row asks for nothing.
TEST_F(RouteTab, theRowsFollowTheAnswer) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        nlohmann::json answer;
        Rows rows;
    };
    const Case cases[] = {
        {"no entries", routeAnswer(0, {}), {}},
        {"as many as the total",
         routeAnswer(2, {routeEntry(0, "12.5"), routeEntry(1, "")}),
         {{"Parking", "08:00:00", "00:30:00", "12.5 km", "From 0", "To 0"},
          {"Driving", "08:01:00", "00:30:00", " km", "From 1", "To 1"}}},
        {"fewer than the total",
         routeAnswer(3, {routeEntry(4, "0.3")}),
         {{"Parking", "08:04:00", "00:30:00", "0.3 km", "From 4", "To 4"}, {"loading"}}},
        {"a total without entries", routeAnswer(2, {}), {{"loading"}}},
    };
    int daysBack = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerNextWith("/route", c.answer);
        const size_t before = requests("/route").size();
        show(day(daysBack++));
        EXPECT_EQ(rows(), c.rows);
        for (long row = 0; row < rowCount(table); ++row)
            EXPECT_EQ(rowHeight(table, row), c.rows[size_t(row)].size() == 1 ? 60.0 : 265.0) << row;
        // Building the loading row (again, by scrolling) sends nothing.
        ASSERT_TRUE(ui.runUntilAnswered());
        EXPECT_EQ(requests("/route").size(), before + 1);
        EXPECT_FALSE(tab->isLoading());
        EXPECT_TRUE(ui.toasts().empty());
    }
}

TEST_F(RouteTab, theServicesDayShowsEveryEntryInItsOrder) {
    const auto busy = busyDays(1).at(0);
    postDate(busy);
    EXPECT_EQ(rows(), loadingOnly());
    EXPECT_EQ(rowHeight(table, 0), 60.0);
    ASSERT_TRUE(waitForAnswers(tab));
    const auto sent = requests("/route");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query.at("vehid"), std::to_string(vehicle->vehicleId));
    EXPECT_EQ(sent[0].query.at("date"), busy);
    EXPECT_EQ(rows(), serviceRows(busy));
}

// A failure ends the loading row; the service client's toast is the only message, and the next
// day notified loads again.
TEST_F(RouteTab, aFailureLeavesNoRowsAndTheNextDayLoads) {
    failNext("/route", 503);
    show(day(1));
    EXPECT_EQ(rowCount(table), 0);
    EXPECT_FALSE(tab->isLoading());
    ASSERT_EQ(ui.toasts().size(), 1u);
    EXPECT_TRUE(ui.toasts()[0].roundedCorners);

    const auto busy = busyDays(1).at(0);
    show(busy);
    EXPECT_EQ(rows(), serviceRows(busy));
    EXPECT_EQ(ui.toasts().size(), 1u);
}

// The same day notified again while its request runs: the list goes back to the loading row and
// nothing more is sent; the running request's answer fills the list. The day's first request
// filled the list already, so that going back shows; the other day's answer changes nothing.
TEST_F(RouteTab, theSameDayNotifiedAgainInFlightGoesBackToLoadingAndSendsNothing) {
    const auto days = busyDays(2);
    const auto firstX = holdNext("/route");
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(1));
    const auto y = holdNext("/route");
    postDate(days[1]);
    ASSERT_TRUE(waitUntilHeld(2));
    const auto secondX = holdNext("/route");
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(3));
    release(firstX);
    ASSERT_TRUE(ui.runUntil([&] { return rows() == serviceRows(days[0]); }));

    postDate(days[0]);
    EXPECT_EQ(rows(), loadingOnly());
    release(y);
    ASSERT_TRUE(waitUntilRunning(1));
    EXPECT_EQ(rows(), loadingOnly());
    release(secondX);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(requests("/route").size(), 3u);
    EXPECT_EQ(rows(), serviceRows(days[0]));
}

// Day X, then Y, then X again while the first X request runs: the first good answer for X fills
// the list, and the later X request, failing, neither empties it nor ends the loading before it
// is in.
TEST_F(RouteTab, aGoodAnswerForTheChosenDayStaysWhenALaterRequestForItFails) {
    const auto days = busyDays(2);
    const auto firstX = holdNext("/route");
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(1));
    const auto y = holdNext("/route");
    postDate(days[1]);
    ASSERT_TRUE(waitUntilHeld(2));
    const auto secondX = holdAndFailNext(500);
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(3));

    release(firstX);
    ASSERT_TRUE(ui.runUntil([&] { return rows() == serviceRows(days[0]); }));
    EXPECT_TRUE(tab->isLoading());
    release(secondX);
    ASSERT_TRUE(ui.runUntil([&] { return !ui.toasts().empty(); }));
    release(y);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(requests("/route").size(), 3u);
    EXPECT_EQ(rows(), serviceRows(days[0]));
    EXPECT_FALSE(tab->isLoading());
}

// Day X, then Y, then X again: the first request for X fails while the later one still runs, so
// the loading row stays until the later answer fills the list.
TEST_F(RouteTab, aFailureForTheChosenDayKeepsLoadingWhileALaterRequestForItRuns) {
    const auto days = busyDays(2);
    const auto firstX = holdAndFailNext(500);
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(1));
    const auto y = holdNext("/route");
    postDate(days[1]);
    ASSERT_TRUE(waitUntilHeld(2));
    const auto secondX = holdNext("/route");
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(3));

    release(firstX);
    ASSERT_TRUE(waitUntilRunning(2));
    EXPECT_EQ(ui.toasts().size(), 1u);
    EXPECT_EQ(rows(), loadingOnly());
    EXPECT_TRUE(tab->isLoading());
    release(secondX);
    ASSERT_TRUE(ui.runUntil([&] { return rows() == serviceRows(days[0]); }));
    EXPECT_FALSE(tab->isLoading());
    release(y);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(requests("/route").size(), 3u);
    EXPECT_EQ(rows(), serviceRows(days[0]));
}

// The new day goes out at once; the old day's answer, good or failing, changes nothing on screen:
// the loading row stays until the new day's answer fills the list.
TEST_F(RouteTab, aNewDayInFlightIsRequestedAtOnceAndTheOldAnswerChangesNothing) {
    const auto days = busyDays(2);
    for (const bool oldFails : {false, true}) {
        SCOPED_TRACE(oldFails ? "the old day's request fails" : "the old day's answer is good");
        const size_t before = requests("/route").size();
        const auto oldDay = oldFails ? holdAndFailNext(503) : holdNext("/route");
        postDate(days[0]);
        ASSERT_TRUE(waitUntilHeld(1));
        const auto newDay = holdNext("/route");
        postDate(days[1]);
        ASSERT_TRUE(waitUntilHeld(2));
        EXPECT_EQ(rows(), loadingOnly());

        release(oldDay);
        ASSERT_TRUE(waitUntilRunning(1));
        EXPECT_EQ(rows(), loadingOnly());
        EXPECT_TRUE(tab->isLoading());
        release(newDay);
        ASSERT_TRUE(waitForAnswers(tab));
        const auto sent = requests("/route");
        ASSERT_EQ(sent.size(), before + 2);
        EXPECT_EQ(sent[before].query.at("date"), days[0]);
        EXPECT_EQ(sent[before + 1].query.at("date"), days[1]);
        EXPECT_EQ(rows(), serviceRows(days[1]));
        EXPECT_FALSE(tab->isLoading());
        EXPECT_EQ(ui.toasts().size(), oldFails ? 1u : 0u);
    }
}

// A day asked for, another, then the first again while its first request still runs: two
// requests for that day overlap, and its entries show once, from the last request sent.
TEST_F(RouteTab, aDayAskedForAgainWhileItsEarlierRequestRunsShowsOnce) {
    const auto days = busyDays(2);
    const auto first = holdNext("/route");
    postDate(days[0]);
    ASSERT_TRUE(waitUntilHeld(1));
    const auto other = holdNext("/route");
    postDate(days[1]);
    ASSERT_TRUE(waitUntilHeld(2));
    release(other);
    ASSERT_TRUE(ui.runUntil([&] { return rows() == serviceRows(days[1]); }));
    postDate(days[0]);
    ASSERT_TRUE(ui.runUntil([&] { return rows() == serviceRows(days[0]); }));
    release(first);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(requests("/route").size(), 3u);
    EXPECT_EQ(rows(), serviceRows(days[0]));
}

// Selected for the first time, the tab shows the loading row and asks for its day, also when
// that day was loaded already while another tab was current.
TEST_F(RouteTab, theFirstSelectionStartsAFreshList) {
    const auto busy = busyDays(1).at(0);
    show(busy);
    ASSERT_EQ(rows(), serviceRows(busy));

    tab->tabSelected();
    EXPECT_EQ(rows(), loadingOnly());
    ASSERT_TRUE(waitForAnswers(tab));
    ASSERT_EQ(requests("/route").size(), 2u);
    EXPECT_EQ(requests("/route")[1].query.at("date"), busy);
    EXPECT_EQ(rows(), serviceRows(busy));

    // Only the first selection does so.
    tab->tabSelected();
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(requests("/route").size(), 2u);
}

TEST_F(RouteTab, aDateNotificationThatIsNoTextIsIgnored) {
    postDateObject(std::any());
    postDateObject(std::make_shared<std::string>(day(1)));
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_TRUE(requests("/route").empty());
    EXPECT_EQ(rowCount(table), 0);
}

// The background empties the list, and an answer arriving then shows nothing; on return only the
// current tab shows the loading row and loads the restored day.
TEST_F(RouteTab, theBackgroundEmptiesTheListAndOnlyTheCurrentTabReloads) {
    const auto busy = busyDays(1).at(0);
    tab->tabSelected();
    ASSERT_TRUE(waitForAnswers(tab));
    const auto held = holdNext("/route");
    postDate(busy);
    ASSERT_TRUE(waitUntilHeld(1));

    enterBackground(tab);
    EXPECT_EQ(rowCount(table), 0);
    EXPECT_EQ(tab->date(), std::nullopt);
    release(held);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(rowCount(table), 0);

    enterForeground(tab, false);
    EXPECT_EQ(tab->date(), busy);
    EXPECT_EQ(rowCount(table), 0);
    EXPECT_EQ(requests("/route").size(), 2u);

    enterBackground(tab);
    enterForeground(tab, true);
    EXPECT_EQ(rows(), loadingOnly());
    ASSERT_TRUE(waitForAnswers(tab));
    ASSERT_EQ(requests("/route").size(), 3u);
    EXPECT_EQ(requests("/route")[2].query.at("date"), busy);
    EXPECT_EQ(rows(), serviceRows(busy));
}

// A request sent before the app went to the background and one sent by the current tab on return
// ask for the same day. Whichever answer comes first fills the list, and the day's entries show
// once.
TEST_F(RouteTab, twoAnswersForTheDayAroundTheBackgroundShowItsEntriesOnce) {
    const auto busy = busyDays(1).at(0);
    for (const bool earlierFirst : {true, false}) {
        SCOPED_TRACE(earlierFirst ? "the earlier answer first" : "the later answer first");
        tab->tabSelected();
        ASSERT_TRUE(waitForAnswers(tab));
        const auto before = holdNext("/route");
        postDate(busy);
        ASSERT_TRUE(waitUntilHeld(1));
        enterBackground(tab);
        const auto after = holdNext("/route");
        enterForeground(tab, true);
        ASSERT_TRUE(waitUntilHeld(2));
        EXPECT_EQ(rows(), loadingOnly());

        release(earlierFirst ? before : after);
        ASSERT_TRUE(ui.runUntil([&] { return rows() == serviceRows(busy); }));
        EXPECT_TRUE(tab->isLoading());
        release(earlierFirst ? after : before);
        ASSERT_TRUE(waitForAnswers(tab));
        EXPECT_EQ(rows(), serviceRows(busy));
        tab->clearTabSelected();
    }
}

} // namespace
