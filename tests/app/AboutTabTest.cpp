// The service-data tab: the record asked for by live notifications and by the loading row, six
// captioned rows once held, no rows after a failure, and never a second load once held.
#include "tests/app/TabFixture.h"
#include "tests/app/LocalizedTexts.h"

#include "app/vehicle/AboutDetailViewController.h"
#include "platform/ui/Label.h"

using namespace platform;

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class AboutTab : public TabTest {
protected:
    void SetUp() override {
        TabTest::SetUp();
        tab = showTab<AboutDetailViewController>("AboutDetailVC");
        ASSERT_TRUE(tab);
        table = tab->itemsTableView.lock();
        ASSERT_TRUE(table);
    }

    // Each row's value and caption; "loading" for a spinning loading row.
    Rows rows() const {
        Rows shown;
        for (long row = 0; row < rowCount(table); ++row) {
            if (isSpinningLoadingRow(table, row)) {
                shown.push_back({"loading", ""});
                continue;
            }
            auto cell = cellAt(table, row);
            auto detail = cell ? cell->detailTextLabel() : nullptr;
            shown.push_back({cell ? cell->textLabel()->text() : "?", detail ? detail->text() : "?"});
        }
        return shown;
    }
    Rows serviceRows() const {
        const auto info = serviceAnswer("/info?vehid=" + std::to_string(vehicle->vehicleId))["info"];
        return {{info["service"]["tech"], localized("Technical service")},
                {info["service"]["oil"], localized("Oil change")},
                {info["service"]["odo"], localized("Distance service")},
                {info["auto"]["driver"], localized("Driver")},
                {info["auto"]["driverGsm"], localized("Driver phone")},
                {info["auto"]["active"], localized("Localizer expiration date")}};
    }
    static Rows loadingOnly() { return {{"loading", ""}}; }
    size_t infoRequests() const { return requests("/info").size(); }

    std::shared_ptr<AboutDetailViewController> tab;
    std::shared_ptr<TableView> table;
};

TEST_F(AboutTab, showsNoRowsAndAsksForNothingUntilAskedTo) {
    EXPECT_EQ(rowCount(table), 0);
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(infoRequests(), 0u);
    // No separators below the last row.
    ASSERT_TRUE(table->tableFooterView());
    EXPECT_EQ(table->tableFooterView()->frame().height(), 0.0);
}

// The page's first live answer brings the record before the tab is opened; opening it then shows
// the six rows at once, with no loading row and no second request.
TEST_F(AboutTab, theFirstLiveNotificationBringsTheRecordBeforeTheTabIsOpened) {
    postLive();
    ASSERT_TRUE(waitForAnswers(tab));
    ASSERT_EQ(infoRequests(), 1u);
    EXPECT_EQ(requests("/info")[0].query.at("vehid"), std::to_string(vehicle->vehicleId));

    tab->tabSelected();
    EXPECT_EQ(rows(), serviceRows());
    for (long row = 0; row < 6; ++row)
        EXPECT_EQ(rowHeight(table, row), 50.0) << row;
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(infoRequests(), 1u);
}

TEST_F(AboutTab, openedBeforeAnyLiveNotificationTheLoadingRowAsksOnce) {
    const auto held = holdNext("/info");
    tab->tabSelected();
    ASSERT_TRUE(waitUntilHeld(1));
    EXPECT_EQ(rows(), loadingOnly());
    EXPECT_EQ(rowHeight(table, 0), 60.0);
    // A live notification while the request runs sends no second one.
    postLive();
    release(held);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(infoRequests(), 1u);
    EXPECT_EQ(rows(), serviceRows());
}

// After a failure the table has no rows; the next live notification, also one that carries the
// live request's error, asks again, and a good answer brings the six rows with no loading row.
TEST_F(AboutTab, aFailureLeavesNoRowsUntilTheNextLiveNotification) {
    failNext("/info", 500);
    tab->tabSelected();
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(rowCount(table), 0);
    EXPECT_EQ(ui.toasts().size(), 1u);

    const auto held = holdNext("/info");
    postLiveError();
    ASSERT_TRUE(waitUntilHeld(1));
    EXPECT_EQ(rowCount(table), 0);
    release(held);
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(infoRequests(), 2u);
    EXPECT_EQ(rows(), serviceRows());
    EXPECT_EQ(ui.toasts().size(), 1u);
}

TEST_F(AboutTab, aFailureBeforeTheTabIsOpenedShowsTheLoadingRowAgainWhenItIs) {
    failNext("/info", 502);
    postLive();
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(rowCount(table), 0);
    tab->tabSelected();
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(infoRequests(), 2u);
    EXPECT_EQ(rows(), serviceRows());
}

TEST_F(AboutTab, aRecordWithEmptyTextsShowsSixRowsOfCaptionsOnly) {
    auto answer = serviceAnswer("/info?vehid=" + std::to_string(vehicle->vehicleId));
    ASSERT_TRUE(answer.is_object());
    for (const char* key : {"tech", "oil", "odo"})
        answer["info"]["service"][key] = "";
    for (const char* key : {"driver", "driverGsm", "active"})
        answer["info"]["auto"][key] = "";
    answerNextWith("/info", answer);
    tab->tabSelected();
    ASSERT_TRUE(waitForAnswers(tab));
    Rows expected;
    for (const char* caption : {"Technical service", "Oil change", "Distance service", "Driver",
                                "Driver phone", "Localizer expiration date"})
        expected.push_back({"", localized(caption)});
    EXPECT_EQ(rows(), expected) << (ui.toasts().empty() ? "" : ui.toasts().back().text);
}

// Once held, the record is never asked for again: not by live notifications, not by later first
// selections, not after a stay in the background.
TEST_F(AboutTab, aHeldRecordIsNeverLoadedAgain) {
    tab->tabSelected();
    ASSERT_TRUE(waitForAnswers(tab));
    ASSERT_EQ(rows(), serviceRows());

    postLive();
    postLiveError();
    tab->clearTabSelected();
    tab->tabSelected();
    enterBackground(tab);
    enterForeground(tab, true);
    postLive();
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(infoRequests(), 1u);
    EXPECT_EQ(rows(), serviceRows());
}

// Off screen the tab hears no live notifications.
TEST_F(AboutTab, liveNotificationsAreHeardOnlyWhileTheTabIsOnScreen) {
    coverTab();
    postLive();
    ASSERT_TRUE(ui.runUntilAnswered());
    EXPECT_EQ(infoRequests(), 0u);
    uncoverTab(tab);
    postLive();
    ASSERT_TRUE(waitForAnswers(tab));
    EXPECT_EQ(infoRequests(), 1u);
}

} // namespace
