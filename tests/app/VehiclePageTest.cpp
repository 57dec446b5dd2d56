// The vehicle page: its set-up, the live poll against the local fleet service with the manual
// clock, the tab bar and the swipe-tab container in step, the date sheet, and the order in which
// the tabs and the page hear of the application going to the background and coming back.
#include "tests/app/VehiclePageFixture.h"

#include "app/screens/LoginViewController.h"
#include "app/storyboard/MainStoryboard.h"
#include "app/vehicle/VehicleNotifications.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/kit/SwipeTabViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "tests/app/SignedInFixture.h"
#include "tests/support/KitDriver.h"

#include <algorithm>

using namespace platform;

namespace {

// Tests advance the manual clock by this interval, or by it less half a second, to land just
// before or exactly at the next scheduled call.
constexpr double kPoll = VehicleViewController::kLivePollSeconds;

// A live notification object is either a LiveNotificationRecord or a LiveNotificationError. An
// error, or anything else, gives null here, so ASSERT_TRUE on the result checks for a good answer.
std::shared_ptr<Live> recordOf(const std::any& object) {
    const auto* record = std::any_cast<LiveNotificationRecord>(&object);
    return record ? *record : nullptr;
}

bool isError(const std::any& object) {
    return std::any_cast<LiveNotificationError>(&object) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Set-up

TEST_F(VehiclePageTest, setUpShowsTheVehicleWithTheInfoTabCurrent) {
    // The fixture has already signed in. openPage pushes the page and runs the loop until idle, so
    // the page has appeared and its tabs are built.
    auto page = openPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), fleetVehicle(kVehicleId)->name);
    auto back = page->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->image()->name(), "NavBack");
    auto dateButton = page->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(dateButton);
    ASSERT_TRUE(dateButton->image());
    EXPECT_EQ(dateButton->image()->name(), "NavDate");
    EXPECT_EQ(dateButton->image()->renderingMode(), ImageRenderingMode::AlwaysOriginal);

    auto container = page->pagesContainer();
    ASSERT_TRUE(container);
    // All five tabs share the page's own vehicle pointer and have loaded their views, but only the
    // first is marked as selected. The container starts on index 0.
    const auto pages = tabs(*page);
    ASSERT_EQ(pages.size(), 5u);
    const char* classes[] = {"InfoDetailVC", "LiveDetailVC", "MapDetailVC", "RouteDetailVC", "AboutDetailVC"};
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(pages[i]);
        EXPECT_EQ(pages[i]->storyboardIdentifier(), classes[i]);
        EXPECT_EQ(pages[i]->vehicle(), page->vehicle());
        EXPECT_TRUE(pages[i]->isViewLoaded());
        EXPECT_EQ(pages[i]->wasSelected(), i == 0);
    }
    EXPECT_EQ(container->currentIndex(), 0u);

    // pagesTabBar is held weakly, so it is locked here and checked before use.
    auto tabBar = page->pagesTabBar.lock();
    ASSERT_TRUE(tabBar);
    ASSERT_EQ(tabBar->items().size(), 5u);
    EXPECT_EQ(tabBar->selectedItem(), tabBar->items()[0]);
    EXPECT_FALSE(tabBar->isTranslucent());
    EXPECT_EQ(tabBar->barTintColor(), Color::colorWithRed(0.67, 0.76, 0.80, 1.0));
    const char* images[] = {"TabInfo", "TabLive", "TabMap", "TabRoute", "TabAbout"};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(images[i]);
        const auto& item = tabBar->items()[i];
        ASSERT_TRUE(item->image());
        ASSERT_TRUE(item->selectedImage());
        EXPECT_EQ(item->image()->name(), images[i]);
        EXPECT_EQ(item->selectedImage()->name(), std::string(images[i]) + "Selected");
        EXPECT_EQ(item->selectedImage()->renderingMode(), ImageRenderingMode::AlwaysOriginal);
        EXPECT_FALSE(item->title().empty());
    }
    // The title colours are checked only on the second item: selected items use the dark colour,
    // normal items use white.
    auto selectedTitle = tabBar->items()[1]->titleTextAttributesForState(ControlStateSelected);
    ASSERT_TRUE(selectedTitle);
    EXPECT_EQ(selectedTitle->foregroundColor, Color::colorWithRed(0.23, 0.29, 0.35, 1.0));
    auto normalTitle = tabBar->items()[1]->titleTextAttributesForState(ControlStateNormal);
    ASSERT_TRUE(normalTitle);
    EXPECT_EQ(normalTitle->foregroundColor, Color::whiteColor());
}

// ---------------------------------------------------------------------------------------------
// The live poll

TEST_F(VehiclePageTest, pollsOnAppearingAndFifteenSecondsAfterEachAnswerGoodOrFailed) {
    auto page = openPage();
    ASSERT_TRUE(page);
    // The first request is sent while openPage runs the loop, so it is already counted before any
    // notification is awaited.
    EXPECT_EQ(liveRequestsSent(), 1u);
    ASSERT_TRUE(waitForLiveNotifications(1));
    auto first = recordOf(liveNotifications[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->vehicle()->vehicleId, kVehicleId);
    // The info tab asks for its record at the same time, so the live request need not come last.
    const auto journal = service->journal().entries();
    const auto live = std::find_if(journal.rbegin(), journal.rend(),
                                   [](const auto& entry) { return entry.path == "/live"; });
    ASSERT_NE(live, journal.rend());
    EXPECT_EQ(live->query.at("vehid"), "1001");

    // The clock stops half a second short of kPoll, then reaches it exactly. The second request
    // appears only at the full interval, counted from the first answer.
    ui.advance(kPoll - 0.5);
    EXPECT_EQ(liveRequestsSent(), 1u);
    ui.advance(0.5);
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitForLiveNotifications(2));

    // A failed answer is posted as its error and the cycle goes on.
    failNextLiveAnswer(500);
    // The failure fault applies to the next answer. It is posted as an error notification and
    // shown as a toast, and the next call is still scheduled a full kPoll later, just as after a
    // good answer.
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 3u);
    ASSERT_TRUE(waitForLiveNotifications(3));
    EXPECT_TRUE(isError(liveNotifications[2]));
    EXPECT_FALSE(toastTexts().empty());

    ui.advance(kPoll - 0.5);
    EXPECT_EQ(liveRequestsSent(), 3u);
    ui.advance(0.5);
    EXPECT_EQ(liveRequestsSent(), 4u);
    ASSERT_TRUE(waitForLiveNotifications(4));
    EXPECT_TRUE(recordOf(liveNotifications[3]));
}

TEST_F(VehiclePageTest, neverSendsASecondRequestWhileOneRuns) {
    // The fault is added before the page opens, so its very first request hangs. heldLiveAnswers
    // reaching 1 shows that the request has reached the service.
    holdNextLiveAnswer();
    auto page = openPage();
    ASSERT_TRUE(ui.runUntil([&] { return heldLiveAnswers() == 1; }));

    // Coming back to the foreground and onto the screen both find the request running.
    ui.enterBackground();
    // Returning to the foreground and appearing again would each start a cycle, but both find the
    // request running. Even after 2 * kPoll only one request has been sent.
    ui.enterForeground();
    coverPage();
    uncoverPage();
    ui.advance(2 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 1u);

    // Its answer finds the flag set and carries the cycle on.
    releaseHeldAnswers();
    // The released answer is posted and schedules the next call at kPoll, the same as an answer
    // that arrives at once.
    ASSERT_TRUE(waitForLiveNotifications(1));
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitForLiveNotifications(2));
}

TEST_F(VehiclePageTest, anAnswerAfterDisappearingIsDroppedAndSchedulesNothing) {
    holdNextLiveAnswer();
    auto page = openPage();
    // The page is covered before the held answer is released. The answer then arrives while the
    // page is off screen: nothing is posted and no call is scheduled, so four intervals pass with
    // no request.
    ASSERT_TRUE(ui.runUntil([&] { return heldLiveAnswers() == 1; }));
    coverPage();
    releaseHeldAnswers();
    ASSERT_TRUE(waitUntilIdle(page));
    EXPECT_TRUE(liveNotifications.empty());
    ui.advance(4 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 1u);

    // On screen again: a new cycle at once.
    uncoverPage();
    // Appearing sends the new request at once. It is counted without running the loop first.
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitForLiveNotifications(1));
}

TEST_F(VehiclePageTest, aCoveredPageSendsItsPendingRequestOnceAndDropsTheAnswer) {
    auto page = openPage();
    ASSERT_TRUE(waitForLiveNotifications(1));
    // The page is covered after the first answer, so the call already scheduled still fires at
    // kPoll and sends one request. Its answer is dropped and schedules nothing more.
    coverPage();
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitUntilIdle(page));
    EXPECT_EQ(liveNotifications.size(), 1u);
    ui.advance(4 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);

    uncoverPage();
    EXPECT_EQ(liveRequestsSent(), 3u);
    ASSERT_TRUE(waitForLiveNotifications(2));
}

// A starting cycle cancels the delayed call of the earlier one, so two cycles never run side by side.
TEST_F(VehiclePageTest, comingBackOnScreenCancelsTheEarlierCyclesPendingCall) {
    // Trace of the timing: the first answer schedules a call at t = kPoll. At t = 5 the cover and
    // uncover start a new cycle whose answer schedules t = 5 + kPoll. Advancing to t = kPoll sends
    // nothing, because the earlier call was cancelled. Advancing 5 more seconds sends request 3.
    auto page = openPage();
    ASSERT_TRUE(waitForLiveNotifications(1));
    ui.advance(5.0);
    coverPage();
    uncoverPage();
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitForLiveNotifications(2));

    ui.advance(kPoll - 5.0); // the earlier cycle's call would fall due here
    EXPECT_EQ(liveRequestsSent(), 2u);
    ui.advance(5.0);
    EXPECT_EQ(liveRequestsSent(), 3u);
    ASSERT_TRUE(waitForLiveNotifications(3));
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 4u);
}

// The same timing as the previous test, with background and foreground in place of cover and
// uncover. The call pending from t = 0 is cancelled and the next request falls kPoll after the
// foreground answer.
TEST_F(VehiclePageTest, theForegroundRestartsTheCycleAndCancelsThePendingCall) {
    auto page = openPage();
    ASSERT_TRUE(waitForLiveNotifications(1));
    ui.advance(5.0);
    ui.enterBackground();
    ui.enterForeground();
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitForLiveNotifications(2));

    ui.advance(kPoll - 5.0);
    EXPECT_EQ(liveRequestsSent(), 2u);
    ui.advance(5.0);
    EXPECT_EQ(liveRequestsSent(), 3u);
    ASSERT_TRUE(waitForLiveNotifications(3));
}

// In the background the page posts nothing; a call already pending still asks once.
TEST_F(VehiclePageTest, inTheBackgroundThePendingCallAsksOnceAndItsAnswerIsDropped) {
    // The call scheduled before going to the background still fires once at kPoll. Its answer
    // posts nothing and schedules nothing, so the count stays at 2 until the foreground starts a
    // new cycle.
    auto page = openPage();
    ASSERT_TRUE(waitForLiveNotifications(1));
    ui.enterBackground();
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitUntilIdle(page));
    ui.advance(4 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);
    EXPECT_EQ(liveNotifications.size(), 1u);

    ui.enterForeground();
    EXPECT_EQ(liveRequestsSent(), 3u);
    ASSERT_TRUE(waitForLiveNotifications(2));
}

// Returning to the foreground while the page is covered restarts the poll and posts its answers.
TEST_F(VehiclePageTest, theForegroundRestartsThePollOfACoveredPage) {
    // The foreground restarts the poll even though the page is covered. Its answers are posted,
    // and the next call follows kPoll later.
    auto page = openPage();
    ASSERT_TRUE(waitForLiveNotifications(1));
    coverPage();
    ui.enterBackground();
    ui.enterForeground();
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(waitForLiveNotifications(2));
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 3u);
    ASSERT_TRUE(waitForLiveNotifications(3));
}

TEST_F(VehiclePageTest, aClosedPageIsGoneAtOnceAndAsksNothingMore) {
    // The inner scope drops the test's own reference, so the navigation stack is the page's last
    // owner. The weak pointer expires at the pop itself, before any loop runs.
    std::weak_ptr<VehicleViewController> weak;
    {
        auto page = openPage();
        weak = page;
        ASSERT_TRUE(waitForLiveNotifications(1));
    }
    closePage();
    EXPECT_TRUE(weak.expired());
    ui.advance(4 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 1u);
    ui.enterBackground();
    ui.enterForeground();
    EXPECT_EQ(liveRequestsSent(), 1u);
}

// The request's completion keeps its page until it has run; then the page goes.
TEST_F(VehiclePageTest, aPageClosedWhileItsRequestRunsGoesWhenTheAnswerComes) {
    std::weak_ptr<VehicleViewController> weak;
    // While the held request runs, its completion keeps the popped page alive. Once released, the
    // answer is dropped and posts nothing, the page goes, and no further request follows.
    holdNextLiveAnswer();
    {
        auto page = openPage();
        weak = page;
        ASSERT_TRUE(ui.runUntil([&] { return heldLiveAnswers() == 1; }));
    }
    closePage();
    EXPECT_FALSE(weak.expired());
    releaseHeldAnswers();
    ASSERT_TRUE(ui.runUntil([&] { return weak.expired(); }));
    EXPECT_TRUE(liveNotifications.empty());
    ui.advance(4 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 1u);
}

TEST_F(VehiclePageTest, aSessionEndedDuringThePollEndsThePage) {
    std::weak_ptr<VehicleViewController> weak;
    {
        auto page = openPage();
        weak = page;
        ASSERT_TRUE(waitForLiveNotifications(1));
    }
    // A 401 answer on the second poll ends the session, and the app returns to the login screen
    // with the session-expired toast.
    failNextLiveAnswer(401);
    ui.advance(kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);
    ASSERT_TRUE(ui.runUntil([&] { return root<LoginViewController>() != nullptr; }))
        << ::testing::PrintToString(toastTexts());
    // front still holds the old navigation stack, and so the page; without this reset the weak
    // pointer would never expire. With front null, TearDown also skips its pop.
    front.reset(); // the test's own hold on the old screens
    ASSERT_TRUE(ui.runUntil([&] { return weak.expired(); }));
    const auto toasts = toastTexts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), "Your session has expired, you will be logged out"),
              toasts.end());
    ui.advance(4 * kPoll);
    EXPECT_EQ(liveRequestsSent(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Tab bar and container

class VehiclePageTabs : public VehiclePageTest {
protected:
    // Each test in this group starts with the page open and the fixture holding its container and
    // tab bar.
    void SetUp() override {
        VehiclePageTest::SetUp();
        page = openPage();
        ASSERT_TRUE(page);
        container = page->pagesContainer();
        tabBar = page->pagesTabBar.lock();
        ASSERT_TRUE(container && tabBar);
    }

    // These references are dropped before the base TearDown. Otherwise the page's entry in
    // m_opened could never expire while the fixture itself still held the page.
    void TearDown() override {
        page.reset();
        container.reset();
        tabBar.reset();
        VehiclePageTest::TearDown();
    }

    // Forgets which tabs were told, so that the next step shows whom it told.
    void forgetSelections() {
        // Clearing every tab's flag means toldTabs afterwards shows only the tabs that the next
        // step selected.
        for (const auto& tab : tabs(*page))
            tab->clearTabSelected();
    }
    // Returns the indexes, in ascending order, of the tabs whose wasSelected flag is set.
    std::vector<size_t> toldTabs() const {
        std::vector<size_t> told;
        const auto all = tabs(*page);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->wasSelected())
                told.push_back(i);
        return told;
    }
    std::optional<size_t> tabBarIndex() const { return tabBar->indexOfItem(tabBar->selectedItem()); }
    // Checks that the container's current index and the tab bar's selected item agree on the
    // expected index.
    void expectShowing(size_t index) {
        EXPECT_EQ(container->currentIndex(), index);
        EXPECT_EQ(tabBarIndex(), index);
    }

    std::shared_ptr<VehicleViewController> page;
    std::shared_ptr<SwipeTabViewController> container;
    std::shared_ptr<TabBar> tabBar;
};

TEST_F(VehiclePageTabs, tapsAndSwipesTellTheNewTabOnceAndKeepBothInStep) {
    EXPECT_EQ(toldTabs(), std::vector<size_t>{0});
    expectShowing(0);

    // The item of the current tab: nothing.
    forgetSelections();
    // Tapping the item that is already current tells no tab.
    ASSERT_TRUE(kitdriver::tapTabItem(tabBar, 0));
    EXPECT_TRUE(toldTabs().empty());
    expectShowing(0);

    forgetSelections();
    ASSERT_TRUE(kitdriver::tapTabItem(tabBar, 2));
    // A tap moves the container with an animation, so the tab is checked after kSettleDuration. A
    // forward swipe from tab 2 tells tab 3 without advancing the clock.
    ui.advance(SwipeTabViewController::kSettleDuration);
    EXPECT_EQ(toldTabs(), std::vector<size_t>{2});
    expectShowing(2);

    forgetSelections();
    ASSERT_TRUE(kitdriver::swipe(container, true));
    EXPECT_EQ(toldTabs(), std::vector<size_t>{3});
    expectShowing(3);

    // A swipe that settles back where it started: nothing.
    forgetSelections();
    // A swipe that settles back on the same tab tells no tab and leaves both the container and the
    // bar on tab 3.
    ASSERT_TRUE(kitdriver::swipeAndSettleBack(container, true));
    EXPECT_TRUE(toldTabs().empty());
    expectShowing(3);
}

// A tap while a swipe is still settling wins: only the tapped tab is told, and both end on it.
TEST_F(VehiclePageTabs, aTapDuringASettleTellsOnlyTheTappedTab) {
    // The tab is moved to 2 once here, and the loop taps 2 again at the start of each case, so
    // every case starts from tab 2 after a full settle.
    ASSERT_TRUE(kitdriver::tapTabItem(tabBar, 2));
    struct Case {
        const char* name;
        size_t tapped;
        std::vector<size_t> told;
    };
    // From tab 2, a swipe towards tab 3 is settling when the tap comes.
    const Case cases[] = {
        {"another tab", 0, {0}},
        {"the tab the swipe heads for", 3, {3}},
        {"the tab the swipe left", 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kitdriver::tapTabItem(tabBar, 2));
        ui.advance(SwipeTabViewController::kSettleDuration);
        forgetSelections();
        // The drag starts 10 points inside the right edge and moves left by 0.6 of the width. For
        // example, with a width of 400 it starts at x = 390 and moves 240 points, which is enough
        // to head for tab 3 and leaves the container settling.
        const Rect b = container->pagesView()->bounds();
        ASSERT_TRUE(kitdriver::dragView(container->pagesView(), {b.maxX() - 10.0, b.midY()},
                                        {-0.6 * b.width(), 0.0}));
        ASSERT_TRUE(container->isSettling());
        ASSERT_TRUE(kitdriver::tapTabItem(tabBar, c.tapped));
        ui.advance(SwipeTabViewController::kSettleDuration);
        // When the tapped tab is 2, the tab the swipe started from, no tab is told, yet the
        // container and bar still end on 2.
        EXPECT_EQ(toldTabs(), c.told);
        expectShowing(c.tapped);
    }
}

TEST_F(VehiclePageTabs, backgroundClearsEveryTabAndTheForegroundTellsTheCurrentOne) {
    // The swipe marks tab 1 and the tap marks tab 3. Tab 0 kept its mark from opening because
    // nothing cleared it, so three tabs are marked.
    ASSERT_TRUE(kitdriver::swipe(container, true));
    ASSERT_TRUE(kitdriver::tapTabItem(tabBar, 3));
    ui.advance(SwipeTabViewController::kSettleDuration);
    ASSERT_EQ(toldTabs(), (std::vector<size_t>{0, 1, 3}));

    // Going to the background clears every tab's mark. Returning to the foreground marks only the
    // current tab, and both the container and the bar still show it.
    ui.enterBackground();
    EXPECT_TRUE(toldTabs().empty());
    ui.enterForeground();
    EXPECT_EQ(toldTabs(), std::vector<size_t>{3});
    expectShowing(3);
}

// ---------------------------------------------------------------------------------------------
// The order of the application notifications

// A tab that notes, on each application notification, whether the page has already told it.
class OrderProbeTab : public DetailPageViewController {
public:
    // Subclasses the detail page and registers two more observers once its view has loaded.
    void viewDidLoad() override {
        DetailPageViewController::viewDidLoad();
        // The closures capture a weak pointer so that they do not keep the tab alive.
        // shared_from_this serves as the observer's key, and the destructor removes that key.
        std::weak_ptr<OrderProbeTab> weak = std::static_pointer_cast<OrderProbeTab>(shared_from_this());
        auto& center = NotificationCenter::defaultCenter();
        center.addObserver(shared_from_this(), kApplicationDidEnterBackgroundNotification,
                           [weak](const Notification&) {
                               if (auto tab = weak.lock())
                                   tab->heard.push_back(tab->wasSelected() ? "background, still marked"
                                                                           : "background, cleared");
                           });
        center.addObserver(shared_from_this(), kApplicationWillEnterForegroundNotification,
                           [weak](const Notification&) {
                               if (auto tab = weak.lock())
                                   tab->heard.push_back(tab->wasSelected() ? "foreground, told"
                                                                           : "foreground, not told yet");
                           });
    }
    // Removes the observers by the tab's own address as a ViewController, so a closure never
    // outlives the probe.
    ~OrderProbeTab() override {
        NotificationCenter::defaultCenter().removeObserver(static_cast<const ViewController*>(this));
    }

    std::vector<std::string> heard;
};

TEST_F(VehiclePageTest, theTabsHearOfTheBackgroundAndTheForegroundBeforeThePage) {
    // The storyboard is registered again after SetUp has signed in, so only pages opened from here
    // on get the probe as their map tab at index 2.
    Storyboard::registerStoryboard(kMainStoryboardName, [](Storyboard& storyboard) {
        defineMainStoryboard(storyboard);
        storyboard.addScene<PageViewController>("VehiclesVC");
        storyboard.addScene<OrderProbeTab>("MapDetailVC");
    });
    auto page = openPage();
    ASSERT_TRUE(page);
    auto probe = std::dynamic_pointer_cast<OrderProbeTab>(tabs(*page)[2]);
    ASSERT_TRUE(probe);
    // Selecting tab 2 marks the probe, so its flag shows whether the page has cleared it or told
    // it again.
    ASSERT_TRUE(kitdriver::tapTabItem(page->pagesTabBar.lock(), 2));

    ui.enterBackground();
    ui.enterForeground();
    // The probe hears of the background while still marked, so before the page clears it. It hears
    // of the foreground before the page tells it. Afterwards it is marked again.
    EXPECT_EQ(probe->heard,
              (std::vector<std::string>{"background, still marked", "foreground, not told yet"}));
    EXPECT_TRUE(probe->wasSelected());
}

// ---------------------------------------------------------------------------------------------
// The date sheet

TEST_F(VehiclePageTest, theDateSheetPostsTheConfirmedDayEvenWhenUnchangedAndCancelPostsNothing) {
    auto page = openPage();
    ASSERT_TRUE(page);
    std::vector<std::any> days;
    auto recorder = std::make_shared<int>(0);
    // The lambda captures days by reference, so the observer is removed at the end of the test.
    NotificationCenter::defaultCenter().addObserver(recorder, kVelmoroNotificationDate,
                                                    [&](const Notification& n) { days.push_back(n.object); });
    auto dateButton = page->navigationItem()->rightBarButtonItem();
    // Turns a notification object into its day text, or into a marker string when the object is
    // not a DateNotificationDay.
    auto dayOf = [](const std::any& object) {
        const auto* day = std::any_cast<DateNotificationDay>(&object);
        return day ? *day : std::string("(not a day text)");
    };

    ASSERT_TRUE(ui.tapBarItem(dateButton));
    auto sheet = DatePickerSheet::visibleSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), "Choose date");
    EXPECT_EQ(sheet->datePickerMode(), DatePickerMode::Date);
    // The sheet opens on the current date. This equality holds because the clock is manual and
    // does not move between the two reads.
    EXPECT_EQ(sheet->selectedDate(), Date::now());

    // Noon of the day on the device's own clock, whatever its time zone.
    const auto midnight = DateFormatter("yyyy-MM-dd").dateFromString("2026-12-20");
    ASSERT_TRUE(midnight);
    // Adding 12 * 3600 = 43200 seconds to the parsed midnight keeps the posted day equal to the
    // parsed text.
    const Date picked = midnight->dateByAddingTimeInterval(12 * 3600.0);
    ASSERT_TRUE(kitdriver::pressDateSheetDone(picked));
    ui.runUntilIdle();
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(dayOf(days[0]), "2026-12-20");
    EXPECT_EQ(page->date(), picked);

    // The sheet reopens on the date picked last. Pressing Done without changing it still posts
    // that same day again.
    ASSERT_TRUE(ui.tapBarItem(dateButton));
    ASSERT_TRUE(DatePickerSheet::visibleSheet());
    EXPECT_EQ(DatePickerSheet::visibleSheet()->selectedDate(), picked);
    ASSERT_TRUE(kitdriver::pressDateSheetDone());
    ui.runUntilIdle();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(dayOf(days[1]), "2026-12-20");

    ASSERT_TRUE(ui.tapBarItem(dateButton));
    ASSERT_TRUE(DatePickerSheet::visibleSheet());
    // The selection is changed before Cancel is pressed. Cancel posts nothing and leaves the
    // page's date as it was.
    DatePickerSheet::visibleSheet()->setSelectedDate(Date(1797206400.0));
    ASSERT_TRUE(kitdriver::pressDateSheetCancel());
    ui.runUntilIdle();
    EXPECT_EQ(days.size(), 2u);
    EXPECT_EQ(page->date(), picked);
    NotificationCenter::defaultCenter().removeObserver(recorder.get());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Opened from the app's own list

class VehiclePageFromTheList : public SignedInTest {};

// On a tablet each vehicle tapped in the list gets a new page in front: the page it replaces goes
// at once, and only the new page's vehicle is asked for from then on.
TEST_F(VehiclePageFromTheList, onATabletAReplacedPageGoesAtOnceAndItsPollWithIt) {
    signInOn("pad");
    auto table = listTable();
    ASSERT_TRUE(table);
    // The list must hold at least two vehicle rows before rows 0 and 1 are tapped.
    ASSERT_TRUE(ui.runUntil([&] { return table->numberOfRowsInSection(0) > 2; }));
    const auto& fleet = service->fleet().vehicles();
    // Counts the "/live" journal entries whose vehid equals this id. The count() check skips
    // entries that have no vehid.
    auto livesFor = [&](int64_t vehicleId) {
        size_t count = 0;
        for (const auto& entry : requestsFor("/live"))
            count += entry.query.count("vehid") && entry.query.at("vehid") == std::to_string(vehicleId);
        return count;
    };

    std::weak_ptr<VehicleViewController> first;
    ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, 0})));
    ui.runUntilIdle();
    {
        // On a tablet the page is the root of the front navigation controller, so it is taken from
        // the front of the stack.
        auto front = std::dynamic_pointer_cast<NavigationController>(main()->frontViewController());
        ASSERT_TRUE(front);
        auto page = std::dynamic_pointer_cast<VehicleViewController>(front->viewControllers().front());
        ASSERT_TRUE(page);
        // The page stands beside the list: no back button.
        EXPECT_FALSE(page->navigationItem()->leftBarButtonItem());
        ASSERT_TRUE(page->navigationItem()->rightBarButtonItem());
        first = page;
    }
    // The first page's single request must have finished before the second tap, so none of its
    // work is left pending.
    ASSERT_TRUE(ui.runUntil([&] {
        auto page = first.lock();
        return page && livesFor(fleet[0].vehicleId) == 1 && !page->isLoading();
    }));

    ASSERT_TRUE(ui.tap(table->cellForRowAtIndexPath({0, 1})));
    ui.runUntilIdle();
    // The replaced page is already gone once the loop is idle, with no answer left to keep it
    // alive.
    EXPECT_TRUE(first.expired());
    auto front = std::dynamic_pointer_cast<NavigationController>(main()->frontViewController());
    auto second = std::dynamic_pointer_cast<VehicleViewController>(front->viewControllers().front());
    ASSERT_TRUE(second);
    // asked = 1 is the request sent on appearing; each kPoll advance adds one more, up to 3. The
    // first vehicle stays at its single request.
    for (size_t asked = 1; asked <= 3; ++asked) {
        ASSERT_TRUE(
            ui.runUntil([&] { return livesFor(fleet[1].vehicleId) == asked && !second->isLoading(); }));
        if (asked < 3)
            ui.advance(kPoll);
    }
    EXPECT_EQ(livesFor(fleet[0].vehicleId), 1u);
}
