/*
 * Tests the order in which view controllers get their lifecycle calls (load, willAppear,
 * didAppear, willDisappear, didDisappear) under navigation pushes and pops, presentations, child
 * containment and changes to the window's root. Each RecordingScreen is made with a name and a
 * shared journal, and the expected lines take the form "name event". take() drains the journal, so
 * each expectation covers only the calls since the previous one. UiDriver hosts the window and
 * owns a clock: animated transitions give their will-calls at once and their did-calls only after
 * advance() passes the duration. Weak pointers check when a screen is released.
 */
#include "tests/support/UiDriver.h"
#include "tests/ui/RecordingScreen.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

using namespace platform;
using Lines = std::vector<std::string>;

namespace {

// Notes what it sees of its surroundings when its view loads.
class InspectingScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // Calls the base first so the "load" line still reaches the journal. It then records whether
    // the container links are already set at load time. The first test relies on this to show that
    // a screen in a stack loads only after it has been attached.
    void viewDidLoad() override {
        RecordingScreen::viewDidLoad();
        hadNavigationController = navigationController() != nullptr;
        hadParent = parentViewController() != nullptr;
    }
    bool hadNavigationController = false;
    bool hadParent = false;
};

// A container that shows its two children side by side in its own view.
class SideBySide : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // Uses the usual containment order: addChildViewController, then the child's view, then
    // didMoveToParentViewController. Asking for child->view() loads the child inside the
    // container's own load, which is why "left load" and "right load" follow "container load".
    // shared_from_this needs the container to be owned by a shared_ptr, as make_shared gives it.
    void viewDidLoad() override {
        RecordingScreen::viewDidLoad();
        for (const auto& child : children) {
            addChildViewController(child);
            view()->addSubview(child->view());
            child->didMoveToParentViewController(shared_from_this());
        }
    }
    // Filled by the test before the container is pushed. viewDidLoad reads it only once, so a
    // child added after the load is never adopted.
    std::vector<std::shared_ptr<ViewController>> children;
};

} // namespace

// Making the screens and stacking them loads nothing. show() loads the root. A push without
// animation loads the new screen before the covered one's willDisappear, and the will-pair comes
// before the did-pair.
TEST(ViewControllerLifecycle, viewLoadsOnFirstUseAfterItIsAttached) {
    UiDriver ui;
    auto journal = makeJournal();
    auto root = std::make_shared<InspectingScreen>("root", journal);
    auto pushed = std::make_shared<InspectingScreen>("pushed", journal);
    auto navigation = NavigationController::withRootViewController(root);
    EXPECT_FALSE(root->isViewLoaded());
    EXPECT_TRUE(journal->empty()) << "making screens and stacking them loads nothing";

    // The root loads here, inside the navigation controller, so its viewDidLoad already sees
    // navigationController().
    ui.show(navigation);
    EXPECT_TRUE(root->hadNavigationController);
    // With animated false the whole transition runs inside this call, so every entry is in the
    // journal without advancing the clock.
    navigation->pushViewController(pushed, false);
    EXPECT_TRUE(pushed->hadNavigationController);
    EXPECT_TRUE(pushed->hadParent);
    EXPECT_EQ(take(journal),
              (Lines{"root load", "root willAppear", "root didAppear", "pushed load", "root willDisappear",
                     "pushed willAppear", "root didDisappear", "pushed didAppear"}));

    // The view is built once, however often it is asked for.
    pushed->view();
    pushed->view();
    EXPECT_TRUE(journal->empty());
}

// An animated push or pop gives both will-calls at once and both did-calls only when the driver's
// clock passes kTransitionDuration.
TEST(ViewControllerLifecycle, animatedPushAndPopPairAppearanceCallsByTheClock) {
    UiDriver ui;
    auto journal = makeJournal();
    auto list = std::make_shared<RecordingScreen>("list", journal);
    auto navigation = NavigationController::withRootViewController(list);
    ui.show(navigation);
    take(journal);

    // Once the block ends, only the navigation stack and its transition own the page, so weakPage
    // shows when they let it go.
    std::weak_ptr<RecordingScreen> weakPage;
    {
        auto page = std::make_shared<RecordingScreen>("page", journal);
        weakPage = page;
        navigation->pushViewController(page, true);
    }
    EXPECT_EQ(take(journal), (Lines{"page load", "list willDisappear", "page willAppear"}));
    // Half the duration is not enough: the transition is still running, so nothing new is logged.
    ui.advance(NavigationController::kTransitionDuration / 2);
    EXPECT_TRUE(journal->empty()) << "the did-calls wait for the end of the transition";
    // A hair over the rest: two halves need not add up to the whole in floating point.
    ui.advance(NavigationController::kTransitionDuration / 2 + 1e-6);
    EXPECT_EQ(take(journal), (Lines{"list didDisappear", "page didAppear"}));
    EXPECT_EQ(navigation->topViewController(), weakPage.lock());
    EXPECT_FALSE(list->viewIfLoaded()->superview()) << "the covered screen's view leaves the hierarchy";

    // The back button pops with animation, so the same will-now, did-later split applies in
    // reverse.
    EXPECT_TRUE(ui.tapBackButton());
    EXPECT_EQ(take(journal), (Lines{"page willDisappear", "list willAppear"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the stack changes at once";
    EXPECT_FALSE(weakPage.expired()) << "the popped screen lives until its transition ends";
    // A single advance of the whole duration reaches the end exactly, so no margin is needed here,
    // unlike the two halves above.
    ui.advance(NavigationController::kTransitionDuration);
    EXPECT_EQ(take(journal), (Lines{"page didDisappear", "list didAppear"}));
    EXPECT_TRUE(weakPage.expired()) << "a popped screen is released";
}

// A second animated push starts while the first is still running, with no clock advance in
// between. The first push is finished before the new screen even loads: "a didDisappear" and "b
// didAppear" come before "c load".
TEST(ViewControllerLifecycle, aNewPushEndsARunningOneFirst) {
    UiDriver ui;
    auto journal = makeJournal();
    auto navigation =
        NavigationController::withRootViewController(std::make_shared<RecordingScreen>("a", journal));
    ui.show(navigation);
    navigation->pushViewController(std::make_shared<RecordingScreen>("b", journal), true);
    // Drops b's load and will-calls so the expectation starts at the second push.
    take(journal);
    navigation->pushViewController(std::make_shared<RecordingScreen>("c", journal), true);
    // One second is expected to cover the whole of c's transition.
    ui.advance(1.0);
    EXPECT_EQ(take(journal), (Lines{"a didDisappear", "b didAppear", "c load", "b willDisappear",
                                    "c willAppear", "b didDisappear", "c didAppear"}));
}

// An animated push is interrupted halfway by a pop, a replacement of the stack or a replacement of
// the window's root. In every case the page gets willDisappear and then didDisappear, but never
// didAppear, and it is released once the test lets go of the navigation controller.
TEST(ViewControllerLifecycle, aPushPoppedOrReplacedWhileItRunsNeverClaimsItAppeared) {
    // The journal is passed to interrupt so replacement screens log into the same list. expected
    // holds only the calls made after the interruption.
    struct Case {
        const char* name;
        std::function<void(UiDriver&, const std::shared_ptr<NavigationController>&,
                           const RecordingScreen::Journal&)>
            interrupt;
        Lines expected;
    };
    // The pending "list didDisappear" from the unfinished push is still delivered in every case.
    // In the pops it comes before list reappears; when the window's root is replaced it comes
    // last, because list never shows again.
    const Case cases[] = {
        {"popped at once",
         [](UiDriver&, const auto& navigation, const auto&) { navigation->popViewControllerAnimated(false); },
         {"page willDisappear", "list didDisappear", "list willAppear", "page didDisappear",
          "list didAppear"}},
        {"popped by the back button, animated",
         [](UiDriver& ui, const auto&, const auto&) { EXPECT_TRUE(ui.tapBackButton()); },
         {"page willDisappear", "list didDisappear", "list willAppear", "page didDisappear",
          "list didAppear"}},
        {"replaced",
         [](UiDriver&, const auto& navigation, const auto& journal) {
             // The new single-screen stack contains neither page nor list. page leaves with the
             // usual pair, and list, already covered, gets only its pending didDisappear.
             navigation->setViewControllers({std::make_shared<RecordingScreen>("other", journal)}, false);
         },
         {"other load", "page willDisappear", "other willAppear", "list didDisappear", "page didDisappear",
          "other didAppear"}},
        {"root of the window replaced",
         [](UiDriver& ui, const auto&, const auto& journal) {
             // The whole navigation hierarchy leaves the window, and the new root takes its place
             // at once.
             ui.window()->setRootViewController(std::make_shared<RecordingScreen>("other", journal));
         },
         {"other load", "page willDisappear", "other willAppear", "page didDisappear", "other didAppear",
          "list didDisappear"}},
    };
    // A fresh driver and fresh screens for each case, so no transition or journal entry carries
    // over from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UiDriver ui;
        auto journal = makeJournal();
        auto list = std::make_shared<RecordingScreen>("list", journal);
        auto navigation = NavigationController::withRootViewController(list);
        ui.show(navigation);
        std::weak_ptr<RecordingScreen> page;
        {
            auto pushed = std::make_shared<RecordingScreen>("page", journal);
            page = pushed;
            navigation->pushViewController(pushed, true);
        }
        // Stops the clock midway so the push is still running when the interrupt happens.
        ui.advance(NavigationController::kTransitionDuration / 2);
        take(journal);

        c.interrupt(ui, navigation, journal);
        // Lets the animated back-button pop run to its end; the other interruptions are already
        // complete.
        ui.advance(1.0);
        EXPECT_EQ(take(journal), c.expected);
        // page is off the stack in every case. Once the test's own reference to the navigation
        // controller goes, nothing may still hold the page, not even the interrupted transition.
        navigation.reset();
        EXPECT_TRUE(page.expired());
    }
}

// Each child gets every call right after its container, in the order of the children vector, both
// on the way in and on the way out.
TEST(ViewControllerLifecycle, childrenAppearAndDisappearWithTheirParent) {
    UiDriver ui;
    auto journal = makeJournal();
    auto container = std::make_shared<SideBySide>("container", journal);
    container->children = {std::make_shared<RecordingScreen>("left", journal),
                           std::make_shared<RecordingScreen>("right", journal)};
    auto navigation =
        NavigationController::withRootViewController(std::make_shared<RecordingScreen>("list", journal));
    ui.show(navigation);
    take(journal);

    // Loading the container also loads both children, through SideBySide::viewDidLoad, before any
    // appearance call.
    navigation->pushViewController(container, false);
    EXPECT_EQ(take(journal),
              (Lines{"container load", "left load", "right load", "list willDisappear",
                     "container willAppear", "left willAppear", "right willAppear", "list didDisappear",
                     "container didAppear", "left didAppear", "right didAppear"}));
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(take(journal), (Lines{"container willDisappear", "left willDisappear", "right willDisappear",
                                    "list willAppear", "container didDisappear", "left didDisappear",
                                    "right didDisappear", "list didAppear"}));
}

// The presenter gets willDisappear at once and didDisappear when the presentation ends, and the
// completion runs after all the did-calls. Dismissal mirrors this.
TEST(ViewControllerLifecycle, fullScreenPresentationCoversThePresenterUntilDismissed) {
    UiDriver ui;
    auto journal = makeJournal();
    auto root = std::make_shared<RecordingScreen>("root", journal);
    ui.show(NavigationController::withRootViewController(root));
    take(journal);

    auto sheet = std::make_shared<RecordingScreen>("sheet", journal);
    // The completion is expected only after "sheet didAppear", not when this call returns.
    root->presentViewController(sheet, true, [&] { journal->push_back("presented"); });
    EXPECT_EQ(take(journal), (Lines{"sheet load", "root willDisappear", "sheet willAppear"}));
    EXPECT_EQ(root->presentedViewController(), sheet);
    // root sits inside a navigation controller, so the presenting side is the navigation
    // controller. root->presentedViewController() still answers sheet, as checked just above.
    EXPECT_EQ(sheet->presentingViewController(), root->navigationController())
        << "a screen presents from its outermost parent";
    // A presentation is timed by Window::kPresentationDuration, not by the navigation transition's
    // constant.
    ui.advance(Window::kPresentationDuration);
    EXPECT_EQ(take(journal), (Lines{"root didDisappear", "sheet didAppear", "presented"}));

    // Dismissal is asked of the presented screen itself here, and still returns control to root.
    sheet->dismissViewControllerAnimated(true, [&] { journal->push_back("dismissed"); });
    EXPECT_EQ(take(journal), (Lines{"sheet willDisappear", "root willAppear"}));
    EXPECT_EQ(root->presentedViewController(), sheet) << "still presented while it leaves";
    ui.advance(Window::kPresentationDuration);
    EXPECT_EQ(take(journal), (Lines{"sheet didDisappear", "root didAppear", "dismissed"}))
        << "the presenter appears again before the completion runs";
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// A FormSheet on the "pad" device leaves the presenter on screen, so root gets no calls at all. On
// "phone" it covers root like a full-screen presentation does.
TEST(ViewControllerLifecycle, formSheetLeavesThePresenterOnScreenOnTablets) {
    struct Case {
        const char* device;
        bool presenterStays;
    };
    // Each pass makes its own driver, so the device set for one case does not reach the next.
    for (const Case c : {Case{"pad", true}, Case{"phone", false}}) {
        SCOPED_TRACE(c.device);
        UiDriver ui;
        ui.useDevice(c.device);
        auto journal = makeJournal();
        auto root = std::make_shared<RecordingScreen>("root", journal);
        ui.show(root);
        take(journal);

        auto sheet = std::make_shared<RecordingScreen>("sheet", journal);
        sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
        root->presentViewController(sheet, false);
        // Drains pending work so the presentation has fully settled before the dismissal starts.
        ui.runUntilIdle();
        sheet->dismissViewControllerAnimated(false);
        ui.runUntilIdle();
        const Lines presenterStays{"sheet load", "sheet willAppear", "sheet didAppear", "sheet willDisappear",
                                   "sheet didDisappear"};
        const Lines presenterLeaves{"sheet load",        "root willDisappear", "sheet willAppear",
                                    "root didDisappear", "sheet didAppear",    "sheet willDisappear",
                                    "root willAppear",   "sheet didDisappear", "root didAppear"};
        EXPECT_EQ(take(journal), c.presenterStays ? presenterStays : presenterLeaves);
    }
}

// On "pad" the window is 768 by 1024 and the sheet keeps its 540 by 620 size, centred: x = (768 −
// 540) / 2 = 114 and y = (1024 − 620) / 2 = 202.
TEST(ViewControllerLifecycle, formSheetIsCentredAtItsSizeOnTablets) {
    UiDriver ui;
    ui.useDevice("pad");
    auto root = std::make_shared<ViewController>();
    ui.show(root);
    auto sheet = std::make_shared<ViewController>();
    sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    root->presentViewController(sheet, false);
    EXPECT_EQ(sheet->view()->frame(), Rect((768.0 - 540.0) / 2, (1024.0 - 620.0) / 2, 540.0, 620.0));
    // The presenter's view stays visible behind the sheet.
    EXPECT_TRUE(UiDriver::isVisible(root->view()));
}

// Setting a new root while the old one has something presented drops both at once. Only what was
// actually on screen, the presented screen, gets disappear calls.
TEST(ViewControllerLifecycle, replacingTheRootDropsTheOldHierarchyAtOnce) {
    UiDriver ui;
    auto journal = makeJournal();
    std::weak_ptr<RecordingScreen> weakOld, weakPresented;
    {
        auto old = std::make_shared<RecordingScreen>("old", journal);
        auto presented = std::make_shared<RecordingScreen>("presented", journal);
        weakOld = old;
        weakPresented = presented;
        ui.show(old);
        old->presentViewController(presented, false);
        ui.runUntilIdle();
    }
    take(journal);

    auto next = std::make_shared<RecordingScreen>("next", journal);
    ui.window()->setRootViewController(next);
    EXPECT_EQ(take(journal), (Lines{"next load", "presented willDisappear", "next willAppear",
                                    "presented didDisappear", "next didAppear"}))
        << "the covered old root gets no calls; what was on screen leaves";
    EXPECT_TRUE(weakOld.expired());
    EXPECT_TRUE(weakPresented.expired());
    // Only the new root's view remains; the presented screen's view left with it.
    EXPECT_EQ(ui.window()->subviews().size(), 1u);
}

// Setting a root on a window that is not yet visible loads nothing. makeKeyAndVisible loads the
// root and makes it appear, and hiding the window makes it disappear, each synchronously.
TEST(ViewControllerLifecycle, windowShowsItsRootOnlyWhenMadeVisible) {
    UiDriver ui;
    auto journal = makeJournal();
    auto window = std::make_shared<Window>();
    auto root = std::make_shared<RecordingScreen>("root", journal);
    window->setRootViewController(root);
    EXPECT_FALSE(root->isViewLoaded());
    window->makeKeyAndVisible();
    EXPECT_EQ(take(journal), (Lines{"root load", "root willAppear", "root didAppear"}));
    window->setHidden(true);
    EXPECT_EQ(take(journal), (Lines{"root willDisappear", "root didDisappear"}));
}

// A controller that is not in a window cannot present: nothing is recorded as presented, the
// completion never runs, and the other controller is never loaded.
TEST(ViewControllerLifecycle, presentingFromAScreenOffScreenDoesNothing) {
    UiDriver ui;
    auto offScreen = std::make_shared<ViewController>();
    auto other = std::make_shared<ViewController>();
    bool completed = false;
    offScreen->presentViewController(other, false, [&] { completed = true; });
    ui.runUntilIdle();
    EXPECT_EQ(offScreen->presentedViewController(), nullptr);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(other->isViewLoaded());
}

// A presentation asked for while an animated dismissal is running first completes that dismissal.
// The dismissal's completion, "dismissed", comes only after the new screen has fully appeared.
TEST(ViewControllerLifecycle, presentingWhileADismissalRunsEndsTheDismissalFirst) {
    UiDriver ui;
    auto journal = makeJournal();
    auto root = std::make_shared<RecordingScreen>("root", journal);
    ui.show(root);
    root->presentViewController(std::make_shared<RecordingScreen>("first", journal), false);
    ui.runUntilIdle();
    take(journal);

    // No clock advance happens before the next call, so the dismissal is still mid-animation when
    // the new present arrives.
    root->dismissViewControllerAnimated(true, [&] { journal->push_back("dismissed"); });
    root->presentViewController(std::make_shared<RecordingScreen>("second", journal), false);
    ui.runUntilIdle();
    EXPECT_EQ(take(journal),
              (Lines{"first willDisappear", "root willAppear", "first didDisappear", "root didAppear",
                     "second load", "root willDisappear", "second willAppear", "root didDisappear",
                     "second didAppear", "dismissed"}));
}

// Dismissing a screen that has something presented above it removes that stack above it. Only the
// screen actually on screen gets disappear calls.
TEST(ViewControllerLifecycle, dismissingAPresentedScreenTakesWhatItPresentedWithIt) {
    UiDriver ui;
    auto journal = makeJournal();
    auto root = std::make_shared<RecordingScreen>("root", journal);
    auto middle = std::make_shared<RecordingScreen>("middle", journal);
    auto top = std::make_shared<RecordingScreen>("top", journal);
    ui.show(root);
    root->presentViewController(middle, false);
    middle->presentViewController(top, false);
    ui.runUntilIdle();
    // The driver lists presented screens from the bottom of the chain to the top.
    EXPECT_EQ(ui.presentedViewControllers(), (std::vector<std::shared_ptr<ViewController>>{middle, top}));
    take(journal);

    middle->dismissViewControllerAnimated(false); // dismisses what middle presented
    EXPECT_EQ(take(journal),
              (Lines{"top willDisappear", "middle willAppear", "top didDisappear", "middle didAppear"}));
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(take(journal),
              (Lines{"middle willDisappear", "root willAppear", "middle didDisappear", "root didAppear"}));

    // The same instances are presented again, so screens can be reused after a dismissal.
    root->presentViewController(middle, false);
    middle->presentViewController(top, false);
    ui.runUntilIdle();
    take(journal);
    // root dismisses the whole chain: top leaves with calls, middle without, and root reappears.
    root->dismissViewControllerAnimated(false);
    EXPECT_EQ(take(journal),
              (Lines{"top willDisappear", "root willAppear", "top didDisappear", "root didAppear"}))
        << "only what is on screen leaves; the covered middle screen goes without calls";
    EXPECT_TRUE(ui.presentedViewControllers().empty());
    EXPECT_EQ(middle->presentedViewController(), nullptr);
}
