#pragma once

#include "app/screens/DetailPageViewController.h"
#include "fleet-service/RequestJournal.h"
#include "model/Vehicle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "tests/app/AppFixture.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One tab of the vehicle page driven on its own, as the page would drive it: made from the
// storyboard with a vehicle, shown in a window of its own, given the page's notifications and
// selections, against the local fleet service signed in as the demo user. The service's day is
// held at 18:00 of the app's today, so today has a track up to then.
class TabTest : public AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new tab of the scene for the fleet's first vehicle, shown (so it has appeared) as the root
    // of the test's window.
    template <class Tab> std::shared_ptr<Tab> showTab(const std::string& identifier) {
        auto storyboard = platform::Storyboard::storyboardWithName("Main");
        auto tab = storyboard ? storyboard->instantiate<Tab>(identifier) : nullptr;
        if (!tab)
            return nullptr;
        tab->setVehicle(vehicle);
        // A tab shown before leaves the screen.
        if (auto window = ui.window())
            window->setRootViewController(tab);
        else
            ui.show(tab);
        ui.runUntilIdle();
        m_idleUses = tab.use_count();
        return tab;
    }

    // Runs the main loop until every request of the tab has been answered (each request's
    // completion holds the tab until it has run), and every other request started by then too.
    template <class Tab>::testing::AssertionResult waitForAnswers(const std::shared_ptr<Tab>& tab) {
        if (!ui.runUntil([&] { return tab.use_count() <= m_idleUses; }))
            return ::testing::AssertionFailure() << "the tab's requests were not all answered";
        return ui.runUntilAnswered();
    }

    // The app's day, `daysBack` days before today, as the date sheet would post it.
    static std::string day(int daysBack = 0);
    // Past days on which the vehicle drove and stopped on the way: the service's track for each
    // has more than two points with a parking stop between its ends, and its route more than one
    // entry. The most recent first.
    std::vector<std::string> busyDays(size_t count) const;
    static void postDate(const std::string& day);
    static void postDateObject(std::any object);
    // A live notification as the page posts it: the record, or an error after a failure.
    void postLive();
    static void postLiveError();

    // The app goes to the background and comes back, with the page's part in it: every tab's mark
    // is cleared, and on return the current tab is selected anew.
    void enterBackground(const std::shared_ptr<DetailPageViewController>& tab);
    void enterForeground(const std::shared_ptr<DetailPageViewController>& tab, bool current);
    // Another screen takes the window, so the tab leaves the screen; then the tab comes back.
    void coverTab();
    void uncoverTab(const std::shared_ptr<platform::ViewController>& tab);

    // Requests the service received for the path, oldest first.
    std::vector<fleet::JournalEntry> requests(const std::string& path) const;
    // Runs the main loop until the service has answered that many requests for the path.
    ::testing::AssertionResult waitForRequests(const std::string& path, size_t count);

    // The next request for the path is held until released; gives the fault's id.
    int64_t holdNext(const std::string& path);
    // Runs the main loop until the service holds that many answers.
    ::testing::AssertionResult waitUntilHeld(int count);
    void release(int64_t faultId);
    // The next answer for the path is this body, as it stands.
    void answerNextWith(const std::string& path, const nlohmann::json& body);
    void failNext(const std::string& path, int status);

    // What the service itself answers for the path and query, as the client would get it.
    nlohmann::json serviceAnswer(const std::string& pathAndQuery) const;

    // Rows of a table: how many, and each row's height and cell (scrolled into view to build it).
    static long rowCount(const std::shared_ptr<platform::TableView>& table);
    static std::shared_ptr<platform::TableViewCell> cellAt(const std::shared_ptr<platform::TableView>& table,
                                                           long row);
    static double rowHeight(const std::shared_ptr<platform::TableView>& table, long row);
    // Whether the row's cell is the loading row with its spinner turning.
    static bool isSpinningLoadingRow(const std::shared_ptr<platform::TableView>& table, long row);

    std::shared_ptr<Vehicle> vehicle;
    std::string token;

private:
    long m_idleUses = 0;
};
