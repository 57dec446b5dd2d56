#include "KitFixture.h"

#include "platform/kit/RevealViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

#include <gmock/gmock.h>

using namespace platform;
using ::testing::ElementsAre;

namespace {

// A screen that writes its appearance calls into a shared log.
class Screen : public ViewController {
public:
    Screen(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void viewWillAppear(bool) override { m_log.push_back(m_name + " willAppear"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + " didAppear"); }
    void viewWillDisappear(bool) override { m_log.push_back(m_name + " willDisappear"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + " didDisappear"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class RevealTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        container = std::make_shared<RevealViewController>();
        rear = std::make_shared<Screen>("rear", log);
        front = std::make_shared<Screen>("front", log);
        container->setRearViewController(rear);
        container->setFrontViewController(front);
    }

    double frontX() const { return container->frontView()->frame().origin.x; }
    bool rearOnScreen() const { return rear->isViewLoaded() && rear->view()->window() != nullptr; }

    std::vector<std::string> log;
    std::shared_ptr<RevealViewController> container;
    std::shared_ptr<Screen> rear;
    std::shared_ptr<Screen> front;
};

} // namespace

TEST_F(RevealTest, revealsTheRearWithItsAppearanceCalls) {
    show(container);
    EXPECT_THAT(log, ElementsAre("front willAppear", "front didAppear"));
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_FALSE(rearOnScreen());
    log.clear();

    // The rear comes on screen as the front starts to move and has appeared once it stopped.
    container->revealToggleAnimated(true);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Right);
    EXPECT_THAT(log, ElementsAre("rear willAppear"));
    EXPECT_TRUE(rearOnScreen());
    EXPECT_EQ(frontX(), 260.0);
    clock().advance(0.15);
    const double halfway = container->frontView()->presentationFrame().origin.x;
    EXPECT_GT(halfway, 0.0);
    EXPECT_LT(halfway, 260.0);
    clock().advance(0.16);
    EXPECT_THAT(log, ElementsAre("rear willAppear", "rear didAppear"));
    EXPECT_EQ(container->frontView()->presentationFrame().origin.x, 260.0);
    // The rear stands in its place, the rear width and the overdraw wide.
    EXPECT_EQ(container->rearView()->frame(), Rect(0.0, 0.0, 320.0, 568.0));

    container->setFrontViewPosition(FrontViewPosition::RightMost, false);
    EXPECT_EQ(frontX(), 320.0);
    log.clear();

    // It goes only once the front has closed.
    container->revealToggleAnimated(true);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(rearOnScreen());
    clock().advance(0.3);
    EXPECT_THAT(log, ElementsAre("rear willDisappear", "rear didDisappear"));
    EXPECT_FALSE(rearOnScreen());
    EXPECT_EQ(frontX(), 0.0);
    // While closed the rear waits left of its place.
    EXPECT_EQ(container->rearView()->frame().origin.x, -40.0);
}

TEST_F(RevealTest, pushPausesThenReplacesTheFrontThenCloses) {
    container->setRearViewRevealOverdraw(0.0);
    show(container);
    container->setFrontViewPosition(FrontViewPosition::Right, false);
    log.clear();

    auto next = std::make_shared<Screen>("next", log);
    container->pushFrontViewController(next, true);
    // Without overdraw the right-most position is the open one: the front pauses where it is.
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::RightMost);
    EXPECT_EQ(frontX(), 260.0);
    clock().advance(0.23);
    EXPECT_EQ(container->frontViewController(), front);
    EXPECT_TRUE(log.empty());

    clock().advance(0.02); // 0.8 of the toggle duration has passed
    EXPECT_EQ(container->frontViewController(), next);
    EXPECT_EQ(next->parentViewController(), container);
    EXPECT_FALSE(front->parentViewController());
    EXPECT_THAT(
        log, ElementsAre("front willDisappear", "next willAppear", "front didDisappear", "next didAppear"));
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_TRUE(rearOnScreen());

    log.clear();
    clock().advance(0.27); // 0.51 after the push
    EXPECT_TRUE(log.empty());
    clock().advance(0.04); // past the toggle duration after the replacement
    EXPECT_THAT(log, ElementsAre("rear willDisappear", "rear didDisappear"));
    EXPECT_EQ(container->frontView()->presentationFrame().origin.x, 0.0);

    // While closed a pushed screen just replaces the front one.
    log.clear();
    auto last = std::make_shared<Screen>("last", log);
    container->pushFrontViewController(last, true);
    EXPECT_EQ(container->frontViewController(), last);
    EXPECT_THAT(log,
                ElementsAre("next willDisappear", "last willAppear", "next didDisappear", "last didAppear"));
    EXPECT_FALSE(container->isAnimating());
}

TEST_F(RevealTest, aNewChangeCompletesTheRunningOne) {
    show(container);
    auto next = std::make_shared<Screen>("next", log);
    container->setFrontViewPosition(FrontViewPosition::Right, true);
    container->pushFrontViewController(next, true);
    container->revealToggleAnimated(false);
    // The open slide and the whole push ran to their end before the toggle opened the rear again.
    EXPECT_EQ(container->frontViewController(), next);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Right);
    EXPECT_EQ(std::count(log.begin(), log.end(), "rear willAppear"), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "rear didDisappear"), 1);
    EXPECT_EQ(log.back(), "rear didAppear");
}

TEST_F(RevealTest, recognisersAreAttachedOnceToThePersistentFrontView) {
    auto tap = container->tapGestureRecognizer();
    auto pan = container->panGestureRecognizer();
    EXPECT_EQ(container->tapGestureRecognizer(), tap);
    EXPECT_EQ(container->panGestureRecognizer(), pan);
    EXPECT_EQ(tap->view(), container->frontView());
    EXPECT_EQ(pan->view(), container->frontView());
    EXPECT_EQ(container->frontView()->gestureRecognizers().size(), 2u);

    // A new front screen stands in the same front view, under the same recognisers.
    auto frontView = container->frontView();
    container->setFrontViewController(std::make_shared<Screen>("next", log));
    EXPECT_EQ(container->frontView(), frontView);
    EXPECT_EQ(container->tapGestureRecognizer(), tap);
    EXPECT_EQ(frontView->gestureRecognizers().size(), 2u);
}

TEST_F(RevealTest, aTapClosesOnlyAnOpenFront) {
    bool pressed = false;
    auto button = std::make_shared<Button>(Rect(0.0, 0.0, 320.0, 568.0));
    button->addAction([&](const Sender&) { pressed = true; }, ControlEventTouchUpInside);
    front->view()->addSubview(button);
    container->tapGestureRecognizer();
    show(container);

    ASSERT_TRUE(kitdriver::tapRevealFront(container));
    EXPECT_TRUE(pressed); // closed: the tap reaches the front screen

    pressed = false;
    container->setFrontViewPosition(FrontViewPosition::Right, false);
    ASSERT_TRUE(kitdriver::tapRevealFront(container));
    EXPECT_FALSE(pressed);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    clock().advance(0.3);
    EXPECT_FALSE(rearOnScreen());
}

TEST_F(RevealTest, dragsBeginOnlyWithinTheBorder) {
    container->panGestureRecognizer();
    container->setDraggableBorderWidth(120.0);
    show(container);

    EXPECT_FALSE(kitdriver::dragRevealFront(container, 200.0, 200.0));
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_FALSE(rearOnScreen());

    log.clear();
    ASSERT_TRUE(kitdriver::dragRevealFront(container, 10.0, 200.0));
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Right);
    EXPECT_THAT(log, ElementsAre("rear willAppear"));
    clock().advance(0.3);
    EXPECT_THAT(log, ElementsAre("rear willAppear", "rear didAppear"));

    // Open, the front's left edge stands at the rear width: a drag from there closes it.
    ASSERT_TRUE(kitdriver::dragRevealFront(container, 10.0, -200.0));
    clock().advance(0.3);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_FALSE(rearOnScreen());

    // A short slow drag settles back; a vertical one does not begin.
    ASSERT_TRUE(kitdriver::dragRevealFront(container, 10.0, 30.0));
    clock().advance(0.3);
    EXPECT_EQ(container->frontViewPosition(), FrontViewPosition::Left);
    EXPECT_FALSE(rearOnScreen());
    EXPECT_FALSE(kitdriver::dragView(container->frontView(), {10.0, 100.0}, {5.0, 200.0}));
}

TEST_F(RevealTest, opensBeforeItsViewLoadsAndShowsTheRearWithIt) {
    // The tablet layout: a wider rear, no overdraw, and the front moved right-most while the
    // container sets itself up.
    container->setRearViewRevealWidth(300.0);
    container->setRearViewRevealOverdraw(0.0);
    container->setFrontViewPosition(FrontViewPosition::RightMost, true);
    container->view();
    EXPECT_TRUE(log.empty());
    show(container);
    clock().advance(0.3);
    EXPECT_EQ(frontX(), 300.0);
    EXPECT_TRUE(rearOnScreen());
    EXPECT_THAT(log, ElementsAre("rear willAppear", "front willAppear", "rear didAppear", "front didAppear"));
    EXPECT_EQ(container->rearView()->frame().width(), 300.0);
}

TEST_F(RevealTest, findsTheNearestContainerAmongTheParents) {
    auto inner = std::make_shared<Screen>("inner", log);
    auto navigation = NavigationController::withRootViewController(inner);
    container->setFrontViewController(navigation);
    EXPECT_EQ(RevealViewController::revealViewControllerOf(*inner), container);
    EXPECT_EQ(RevealViewController::revealViewControllerOf(*rear), container);
    EXPECT_FALSE(RevealViewController::revealViewControllerOf(*container));
    EXPECT_FALSE(RevealViewController::revealViewControllerOf(*front)); // no longer inside

    auto nested = std::make_shared<RevealViewController>();
    auto deep = std::make_shared<Screen>("deep", log);
    nested->setFrontViewController(deep);
    container->setRearViewController(nested);
    EXPECT_EQ(RevealViewController::revealViewControllerOf(*deep), nested);
}
