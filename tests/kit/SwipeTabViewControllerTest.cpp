/*
 * Exercises SwipeTabViewController with pages that log loading and appearance into a shared
 * vector, and a delegate that records each (new, previous) index pair it is told. The fixture
 * gives three pages, info, live and map, which sit side by side at multiples of 320 points. Tests
 * select by index or swipe through kitdriver, then advance clock() by kSettleDuration to finish
 * animated settles. Holder embeds the container as a child to check its effect on a navigation
 * controller's pop gesture.
 */
#include "KitFixture.h"

#include "platform/kit/SwipeTabViewController.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"

#include <gmock/gmock.h>

using namespace platform;
using ::testing::ElementsAre;

namespace {

// A page that writes its set-up and appearance into a shared log.
class Page : public ViewController {
public:
    Page(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void viewDidLoad() override { m_log.push_back(m_name + " loaded"); }
    void viewDidAppear(bool) override { m_log.push_back(m_name + " appeared"); }
    void viewDidDisappear(bool) override { m_log.push_back(m_name + " disappeared"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class Delegate : public SwipeTabViewControllerDelegate {
public:
    // Pairs of (new index, previous index), in the order the delegate was told.
    std::vector<std::pair<size_t, size_t>> scrolls;

    void swipeTabViewControllerDidScroll(const std::shared_ptr<SwipeTabViewController>& container,
                                         size_t newIndex, size_t previousIndex) override {
        // The container must already report the new index by the time the delegate hears of it.
        EXPECT_EQ(container->currentIndex(), newIndex);
        scrolls.emplace_back(newIndex, previousIndex);
    }
};

// A screen that embeds the container, as the vehicle page does.
class Holder : public ViewController {
public:
    explicit Holder(std::shared_ptr<SwipeTabViewController> container) : m_container(std::move(container)) {}

    // Containment order: add the child, insert its view, then tell the child it has moved to this
    // parent.
    void viewDidLoad() override {
        addChildViewController(m_container);
        view()->addSubview(m_container->view());
        m_container->didMoveToParentViewController(shared_from_this());
    }

private:
    std::shared_ptr<SwipeTabViewController> m_container;
};

using Scroll = std::pair<size_t, size_t>;

class SwipeTabTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        container = std::make_shared<SwipeTabViewController>();
        for (const char* name : {"info", "live", "map"})
            pages.push_back(std::make_shared<Page>(name, log));
        delegate = std::make_shared<Delegate>();
    }

    std::vector<std::string> log;
    std::shared_ptr<SwipeTabViewController> container;
    std::vector<std::shared_ptr<ViewController>> pages;
    std::shared_ptr<Delegate> delegate;
};

} // namespace

// setViewControllers loads every page at once and places page i at x = 320 * i, so the third page
// sits at 640.
TEST_F(SwipeTabTest, pagesAreChildrenLoadedAtOnceAndAppearTogether) {
    container->setViewControllers(pages);
    EXPECT_THAT(log, ElementsAre("info loaded", "live loaded", "map loaded"));
    EXPECT_EQ(container->childViewControllers(), pages);
    EXPECT_EQ(container->currentIndex(), 0u);
    EXPECT_EQ(pages[2]->view()->frame().origin.x, 640.0);

    log.clear();
    show(container);
    EXPECT_THAT(log, ElementsAre("info appeared", "live appeared", "map appeared"));
    log.clear();
    // Removing the window's root makes all three pages disappear together.
    m_window->setRootViewController(nullptr);
    EXPECT_THAT(log, ElementsAre("info disappeared", "live disappeared", "map disappeared"));
}

TEST_F(SwipeTabTest, selectingAnIndexTellsTheDelegate) {
    container->setViewControllers(pages);
    container->setDelegate(delegate);
    // Without animation the delegate is told at once: (2, 0).
    container->selectIndex(2, false);
    EXPECT_THAT(delegate->scrolls, ElementsAre(Scroll{2, 0}));
    EXPECT_EQ(container->currentViewController(), pages[2]);
    EXPECT_EQ(container->pagesView()->bounds().origin.x, 640.0);

    // Index 7 is out of range for three pages, so nothing changes and nothing is told.
    container->selectIndex(7, false);
    EXPECT_EQ(delegate->scrolls.size(), 1u);

    // Animated, the delegate hears of it once the pages have settled.
    container->selectIndex(1, true);
    EXPECT_EQ(delegate->scrolls.size(), 1u);
    clock().advance(SwipeTabViewController::kSettleDuration);
    EXPECT_THAT(delegate->scrolls, ElementsAre(Scroll{2, 0}, Scroll{1, 2}));

    // A new list starts at the first page again without a call.
    container->setViewControllers({pages[0], pages[1]});
    // A new list resets to index 0 and offset 0 with no delegate call, and the page left out loses
    // its parent.
    EXPECT_EQ(container->currentIndex(), 0u);
    EXPECT_EQ(container->pagesView()->bounds().origin.x, 0.0);
    EXPECT_EQ(delegate->scrolls.size(), 2u);
    EXPECT_FALSE(pages[2]->parentViewController());
}

TEST_F(SwipeTabTest, swipesTurnPagesAndSettleBack) {
    container->setViewControllers(pages);
    container->setDelegate(delegate);
    show(container);

    ASSERT_TRUE(kitdriver::swipe(container, true));
    ASSERT_TRUE(kitdriver::swipe(container, true));
    ASSERT_TRUE(kitdriver::swipe(container, true)); // no page after the last
    ASSERT_TRUE(kitdriver::swipe(container, false));
    // The swipe past the last page is still reported, as (2, 2).
    EXPECT_THAT(delegate->scrolls, ElementsAre(Scroll{1, 0}, Scroll{2, 1}, Scroll{2, 2}, Scroll{1, 2}));

    // A short slow swipe settles back and still tells the delegate.
    ASSERT_TRUE(kitdriver::swipeAndSettleBack(container, true));
    // Settling back reports the unchanged index as both new and previous.
    EXPECT_THAT(delegate->scrolls.back(), (Scroll{1, 1}));
    EXPECT_EQ(container->currentIndex(), 1u);
    EXPECT_EQ(container->pagesView()->bounds().origin.x, 320.0);

    // The delegate hears nothing before the pages have settled.
    const size_t before = delegate->scrolls.size();
    auto pagesView = container->pagesView();
    // A 200-point leftward drag starts a settle toward the next page; the delegate is told only
    // after kSettleDuration.
    ASSERT_TRUE(kitdriver::dragView(pagesView, {pagesView->bounds().midX(), 200.0}, {-200.0, 0.0}));
    EXPECT_EQ(delegate->scrolls.size(), before);
    EXPECT_TRUE(container->isSettling());
    clock().advance(SwipeTabViewController::kSettleDuration);
    EXPECT_THAT(delegate->scrolls.back(), (Scroll{2, 1}));

    // Vertical drags are not swipes.
    EXPECT_FALSE(kitdriver::dragView(pagesView, {pagesView->bounds().midX(), 200.0}, {10.0, 150.0}));
}

// While a swipe settles, its target is already current; a selection made during the settle ends it
// with one delegate call, counted from the page before the swipe.
TEST_F(SwipeTabTest, aSettlesTargetIsCurrentAtOnceAndASelectDuringItMakesOneChange) {
    container->setViewControllers(pages);
    container->setDelegate(delegate);
    show(container);
    auto pagesView = container->pagesView();
    auto swipeForward = [&] {
        const Rect b = pagesView->bounds();
        return kitdriver::dragView(pagesView, {b.midX(), 200.0}, {-200.0, 0.0});
    };
    auto offset = [&] { return pagesView->bounds().origin.x; };

    ASSERT_TRUE(swipeForward());
    EXPECT_TRUE(container->isSettling());
    EXPECT_EQ(container->currentIndex(), 1u) << "the target is current while the pages settle";
    EXPECT_TRUE(delegate->scrolls.empty());

    // The settle's own target ends it at once, told once.
    container->selectIndex(1, false);
    EXPECT_THAT(delegate->scrolls, ElementsAre(Scroll{1, 0}));
    EXPECT_FALSE(container->isSettling());
    // The ended settle sends nothing later.
    clock().advance(1.0);
    EXPECT_EQ(delegate->scrolls.size(), 1u);

    // Another index without animation ends it there: one change from the page before the swipe.
    delegate->scrolls.clear();
    ASSERT_TRUE(swipeForward());
    EXPECT_EQ(container->currentIndex(), 2u);
    // The swipe went from 1 toward 2; selecting 0 reports (0, 1) and never reports 2.
    container->selectIndex(0, false);
    EXPECT_THAT(delegate->scrolls, ElementsAre(Scroll{0, 1}));
    EXPECT_EQ(container->currentIndex(), 0u);
    EXPECT_EQ(offset(), 0.0);
    clock().advance(1.0);
    EXPECT_EQ(delegate->scrolls.size(), 1u);

    // Another index with animation settles there instead, told once when the pages have settled.
    delegate->scrolls.clear();
    ASSERT_TRUE(swipeForward());
    // During a settle from 0 toward 1, an animated selection of 2 becomes the new target and is
    // reported once, as (2, 0).
    container->selectIndex(2, true);
    EXPECT_EQ(container->currentIndex(), 2u);
    EXPECT_TRUE(delegate->scrolls.empty());
    clock().advance(SwipeTabViewController::kSettleDuration);
    EXPECT_THAT(delegate->scrolls, ElementsAre(Scroll{2, 0}));
    EXPECT_EQ(offset(), 640.0);
    clock().advance(1.0);
    EXPECT_EQ(delegate->scrolls.size(), 1u);
}

// While the container is on screen inside a navigation stack, the pop gesture is disabled; it is
// enabled again once the container's screen is popped.
TEST_F(SwipeTabTest, switchesOffTheSwipeBackWhileOnScreen) {
    container->setViewControllers(pages);
    auto root = std::make_shared<ViewController>();
    auto navigation = NavigationController::withRootViewController(root);
    show(navigation);
    auto pop = navigation->interactivePopGestureRecognizer();
    ASSERT_TRUE(pop->isEnabled());

    navigation->pushViewController(std::make_shared<Holder>(container), false);
    navigation->finishTransition();
    // Flushes the main run loop before the gesture's state is checked.
    RunLoop::main().runUntilIdle();
    EXPECT_FALSE(pop->isEnabled());

    navigation->popViewControllerAnimated(false);
    navigation->finishTransition();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(pop->isEnabled());
}
