/*
 * Tests a storyboard named "UiTest" with four scenes: Home, Details, Badge and a navigation Stack
 * whose root is Home. Home builds its view in code, connects a button to a modal segue, fills two
 * weak outlets and embeds Badge in a container. Every screen derives from RecordingScreen and
 * writes into one static journal, so the tests can compare whole life-cycle sequences across
 * screens. SetUp registers the storyboard and empties the journal before each test, and each test
 * reads the journal with take.
 */
#include "tests/support/UiDriver.h"
#include "tests/ui/RecordingScreen.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

#include <gtest/gtest.h>

using namespace platform;
using Lines = std::vector<std::string>;

namespace {

RecordingScreen::Journal& journal() {
    // A function-local static, so every screen in every test writes to the same journal. SetUp
    // empties it between tests.
    static auto shared = makeJournal();
    return shared;
}

// The first scene: a button that performs the modal segue, and an embedded child.
class HomeScreen : public RecordingScreen {
public:
    HomeScreen() : RecordingScreen("home", journal()) {}
    void prepareForSegue(const std::shared_ptr<StoryboardSegue>& segue, const Sender& sender) override {
        // Records the destination's state at prepare time, for example "home prepare DetailsSegue
        // loaded=no presented=no sender=yes".
        auto destination = segue->destinationViewController();
        note("prepare " + segue->identifier() + " loaded=" + (destination->isViewLoaded() ? "yes" : "no") +
             " presented=" + (destination->presentingViewController() ? "yes" : "no") +
             " sender=" + (sender.has_value() ? "yes" : "no"));
        // Embed segues are skipped because their sender is empty, and any_cast<std::string> on it
        // would throw std::bad_any_cast.
        if (auto details = segue->destination<RecordingScreen>();
            details && segue->kind() != SegueKind::Embed)
            details->note("given " + std::any_cast<std::string>(sender));
    }
    // The string "row 3" reaches the destination and is recorded as "details given row 3".
    void openDetails(const Sender&) { performSegueWithIdentifier("DetailsSegue", std::string("row 3")); }

    // The view tree holds these controls; the weak pointers only observe them, so callers must
    // lock() them.
    std::weak_ptr<Button> openButton;
    std::weak_ptr<Label> titleLabel;
};

class DetailsScreen : public RecordingScreen {
public:
    DetailsScreen() : RecordingScreen("details", journal()) {}
};

class BadgeScreen : public RecordingScreen {
public:
    BadgeScreen() : RecordingScreen("badge", journal()) {}
};

void defineTestStoryboard(Storyboard& storyboard) {
    storyboard
        .addScene<HomeScreen>("Home",
                              [](const std::shared_ptr<HomeScreen>& home, SceneContext& context) {
                                  auto view = std::make_shared<View>(context.screenBounds());
                                  auto button = std::make_shared<Button>(Rect(20, 100, 200, 44));
                                  button->setTitle("Open", ControlStateNormal);
                                  button->addTarget(home, &HomeScreen::openDetails,
                                                    ControlEventTouchUpInside);
                                  view->addSubview(button);
                                  auto label = std::make_shared<Label>(Rect(20, 60, 200, 30));
                                  label->setText("Home");
                                  view->addSubview(label);
                                  auto badgeContainer = std::make_shared<View>(Rect(20, 200, 100, 100));
                                  view->addSubview(badgeContainer);
                                  // The embed is announced while the view is being built. The
                                  // tests expect "home prepare BadgeEmbed" before "badge load",
                                  // and the badge view to fill the 100x100 container from 0,0.
                                  context.embed("BadgeEmbed", badgeContainer);
                                  home->openButton = button;
                                  home->titleLabel = label;
                                  return view;
                              })
        .segue("DetailsSegue", "Details", SegueKind::Modal)
        .segue("PushSegue", "Details", SegueKind::Push, false)
        .segue("BadgeEmbed", "Badge", SegueKind::Embed);
    storyboard.addScene<DetailsScreen>("Details");
    storyboard.addScene<BadgeScreen>("Badge");
    storyboard.addScene<NavigationController>("Stack", {}, [](Storyboard& board) {
        // Stack is made by a factory, so Home here is a new instance from the same board, placed
        // as the navigation root.
        return NavigationController::withRootViewController(
            board.instantiateViewControllerWithIdentifier("Home"));
    });
    storyboard.setInitialScene("Home");
}

class StoryboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        Storyboard::registerStoryboard("UiTest", defineTestStoryboard);
        journal()->clear();
    }
    UiDriver ui;
};

} // namespace

// Instantiating gives a new screen each time with its view not yet loaded, so nothing is written
// to the journal. Unknown scene and storyboard names both return null.
TEST_F(StoryboardTest, everyInstantiationMakesANewScreenWhoseViewWaitsForFirstUse) {
    auto storyboard = Storyboard::storyboardWithName("UiTest");
    ASSERT_TRUE(storyboard);
    auto first = storyboard->instantiate<HomeScreen>("Home");
    auto second = storyboard->instantiate<HomeScreen>("Home");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isViewLoaded());
    EXPECT_EQ(first->storyboard(), storyboard);
    EXPECT_EQ(first->storyboardIdentifier(), "Home");
    EXPECT_TRUE(journal()->empty());

    EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("Nowhere"), nullptr);
    EXPECT_EQ(Storyboard::storyboardWithName("NoSuchStoryboard"), nullptr);
}

TEST_F(StoryboardTest, sceneBuildsItsTreeConnectsOutletsAndEmbedsBeforeViewDidLoad) {
    auto home = Storyboard::storyboardWithName("UiTest")->instantiate<HomeScreen>("Home");
    ui.show(home);
    // The embedded child loads before its parent finishes loading, and each appear step reaches
    // the parent first and then the child.
    EXPECT_EQ(take(journal()),
              (Lines{"home prepare BadgeEmbed loaded=no presented=no sender=no", "badge load", "home load",
                     "home willAppear", "badge willAppear", "home didAppear", "badge didAppear"}));
    ASSERT_EQ(home->childViewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<BadgeScreen>(home->childViewControllers().back()));
    ASSERT_TRUE(home->titleLabel.lock());
    EXPECT_EQ(home->titleLabel.lock()->text(), "Home");
    EXPECT_EQ(home->childViewControllers().back()->view()->frame(), Rect(0, 0, 100, 100));
}

TEST_F(StoryboardTest, modalSeguePreparesTheNewDestinationBeforePresentingIt) {
    auto home = Storyboard::storyboardWithName("UiTest")->instantiate<HomeScreen>("Home");
    ui.show(home);
    take(journal());

    EXPECT_TRUE(ui.tap(home->openButton.lock()));
    // Advancing by the presentation duration lets the transition finish, so the didAppear and
    // didDisappear calls are in the journal.
    ui.advance(Window::kPresentationDuration);
    EXPECT_EQ(take(journal()),
              (Lines{"home prepare DetailsSegue loaded=no presented=no sender=yes", "details given row 3",
                     "details load", "home willDisappear", "badge willDisappear", "details willAppear",
                     "home didDisappear", "badge didDisappear", "details didAppear"}));
    auto details = ui.top<DetailsScreen>();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->presentingViewController(), home);

    // The screen is dismissed without animation and the loop runs until idle, so the next segue
    // starts from Home alone.
    details->dismissViewControllerAnimated(false);
    ui.runUntilIdle();
    home->performSegueWithIdentifier("DetailsSegue", std::string("again"));
    ui.advance(Window::kPresentationDuration);
    EXPECT_NE(ui.top<DetailsScreen>(), details) << "each segue makes a new destination";
}

TEST_F(StoryboardTest, pushSegueGoesOnTheNavigationStack) {
    auto stack = Storyboard::storyboardWithName("UiTest")->instantiate<NavigationController>("Stack");
    ASSERT_TRUE(stack);
    ui.show(stack);
    auto home = std::dynamic_pointer_cast<HomeScreen>(stack->topViewController());
    ASSERT_TRUE(home);
    home->performSegueWithIdentifier("PushSegue", std::string("pushed"));
    // The push is checked right after the call, with no time advanced and no loop run.
    EXPECT_EQ(stack->viewControllers().size(), 2u);
    EXPECT_TRUE(ui.top<DetailsScreen>());
}

TEST_F(StoryboardTest, unknownSegueIsLoggedAndChangesNothing) {
    auto home = Storyboard::storyboardWithName("UiTest")->instantiate<HomeScreen>("Home");
    ui.show(home);
    take(journal());
    // With an unknown identifier prepareForSegue is never called, so the journal stays empty and
    // only the log names the segue.
    home->performSegueWithIdentifier("NoSuchSegue", {});
    ui.runUntilIdle();
    EXPECT_TRUE(journal()->empty());
    EXPECT_EQ(home->presentedViewController(), nullptr);
    const auto lines = ui.logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const auto& line) { return line.find("NoSuchSegue") != std::string::npos; }));
}
