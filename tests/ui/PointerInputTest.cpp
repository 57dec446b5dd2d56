// The mouse as a finger: highlighted controls while pressed, live drags through pan recognisers,
// tables that follow the pointer and the wheel, and the map panned and zoomed.
#include "tests/support/UiDriver.h"

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MapView.h"
#include "platform/ui/PointerInput.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;

namespace {

class Rows : public TableViewDataSource {
public:
    long tableViewNumberOfRowsInSection(const std::shared_ptr<TableView>&, long) override { return 30; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<TableView>& table,
                                                                  const IndexPath&) override {
        return table->dequeueReusableCell<TableViewCell>("Row");
    }
};

struct PanRecord {
    GestureRecognizerState state;
    Point translation;
    Point velocity;
};

class PointerInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui.show(root);
        content = root->view();
    }
    Window& window() { return *ui.window(); }
    std::shared_ptr<Button> addButton(const Rect& frame, int* presses) {
        auto button = std::make_shared<Button>(frame);
        button->addAction([presses](const Sender&) { ++*presses; }, ControlEventTouchUpInside);
        content->addSubview(button);
        return button;
    }
    // A view with a pan recogniser that records what it goes through.
    std::shared_ptr<View> addPanArea(const Rect& frame, std::vector<PanRecord>* records) {
        auto area = std::make_shared<View>(frame);
        auto pan = std::make_shared<PanGestureRecognizer>();
        pan->addAction([records](const Sender& sender) {
            auto recognizer = std::dynamic_pointer_cast<PanGestureRecognizer>(
                std::any_cast<std::shared_ptr<GestureRecognizer>>(sender));
            records->push_back({recognizer->state(), recognizer->translationInView(nullptr),
                                recognizer->velocityInView(nullptr)});
        });
        area->addGestureRecognizer(pan);
        content->addSubview(area);
        return area;
    }

    UiDriver ui;
    std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
    std::shared_ptr<View> content;
    PointerInput pointer;
};

} // namespace

TEST_F(PointerInputTest, aPressedControlIsHighlightedWhileThePointerIsOnItAndActsOnlyWhenReleasedThere) {
    int presses = 0;
    auto button = addButton({20, 100, 200, 40}, &presses);

    pointer.press(window(), {100, 120});
    EXPECT_TRUE(button->isHighlighted());
    pointer.release(window(), {102, 121});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(presses, 1) << "a release in place is a tap";

    // Off the button and back again while pressed: lit only while on it, and it acts.
    pointer.press(window(), {100, 120});
    pointer.move(window(), {100, 200});
    EXPECT_FALSE(button->isHighlighted()) << "the press left the button";
    pointer.move(window(), {150, 130});
    EXPECT_TRUE(button->isHighlighted()) << "the press came back";
    pointer.release(window(), {150, 130});
    EXPECT_EQ(presses, 2);

    // Released away from it: nothing.
    pointer.press(window(), {100, 120});
    pointer.release(window(), {100, 300});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(presses, 2);

    // A disabled button does not light up.
    button->setEnabled(false);
    pointer.press(window(), {100, 120});
    EXPECT_FALSE(button->isHighlighted());
    pointer.release(window(), {100, 120});
    EXPECT_EQ(presses, 2);
}

TEST_F(PointerInputTest, aDragIsFollowedLiveByThePanFromThePointWhereItLeftTheTapSlop) {
    std::vector<PanRecord> records;
    addPanArea({0, 100, 320, 200}, &records);
    int presses = 0;
    // A button inside the pan's view: the pan takes the drag from it.
    auto button = std::make_shared<Button>(Rect(10, 10, 100, 40));
    button->addAction([&presses](const Sender&) { ++presses; }, ControlEventTouchUpInside);
    content->subviews().back()->addSubview(button);

    pointer.press(window(), {50, 130});
    EXPECT_TRUE(button->isHighlighted());
    pointer.move(window(), {54, 130});
    EXPECT_TRUE(records.empty()) << "within the tap slop nothing pans";
    ui.clock().advance(0.05);
    pointer.move(window(), {80, 134});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].state, GestureRecognizerState::Began);
    EXPECT_DOUBLE_EQ(records[0].translation.x, 30.0);
    EXPECT_FALSE(button->isHighlighted()) << "the pan took the touch";
    ui.clock().advance(0.05);
    pointer.move(window(), {130, 134});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].state, GestureRecognizerState::Changed);
    EXPECT_DOUBLE_EQ(records[1].translation.x, 80.0);
    EXPECT_NEAR(records[1].velocity.x, 1000.0, 1e-6) << "50 points in 50 ms";
    pointer.release(window(), {130, 134});
    ASSERT_EQ(records.size(), 3u) << "a release where the pointer stood only ends it";
    EXPECT_EQ(records[2].state, GestureRecognizerState::Ended);
    EXPECT_DOUBLE_EQ(records[2].translation.x, 80.0);
    EXPECT_NEAR(records[2].velocity.x, 1000.0, 1e-6) << "released while moving: it flings";
    EXPECT_EQ(presses, 0);

    // A pointer that rested before the release flings nothing.
    records.clear();
    pointer.press(window(), {50, 130});
    pointer.move(window(), {150, 130});
    ui.clock().advance(0.5);
    pointer.release(window(), {150, 130});
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().state, GestureRecognizerState::Ended);
    EXPECT_DOUBLE_EQ(records.back().velocity.x, 0.0);

    // A press that ends otherwise cancels the pan.
    records.clear();
    pointer.press(window(), {50, 130});
    pointer.move(window(), {150, 130});
    pointer.cancel();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().state, GestureRecognizerState::Cancelled);
}

TEST_F(PointerInputTest, aTableFollowsTheDragAndTheWheelWithinItsContent) {
    auto rows = std::make_shared<Rows>();
    auto table = std::make_shared<TableView>(Rect(0, 100, 320, 300));
    table->registerCellClass<TableViewCell>("Row");
    table->setDataSource(rows);
    content->addSubview(table);
    ui.runUntilIdle();
    table->layoutIfNeeded();
    const double limit = table->contentSize().height - 300.0;
    ASSERT_GT(limit, 300.0);

    pointer.press(window(), {100, 350});
    pointer.move(window(), {100, 300});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 50.0) << "the content moves with the pointer";
    pointer.move(window(), {100, 150});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 200.0);
    pointer.release(window(), {100, 150});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 200.0);
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "a drag selects no row";

    pointer.wheel(window(), {100, 200}, {0, 1});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 200.0 - PointerInput::kWheelStep) << "the wheel away scrolls up";
    pointer.wheel(window(), {100, 200}, {0, 100});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0.0);
    pointer.wheel(window(), {100, 200}, {0, -1000});
    EXPECT_DOUBLE_EQ(table->contentOffset().y, limit);
}

TEST_F(PointerInputTest, theMapPansWithTheDragAndZoomsAroundThePointerByTheWheel) {
    auto map = std::make_shared<MapView>(Rect(0, 100, 320, 200));
    content->addSubview(map);
    map->setRegion({{50.0, 10.0}, {2.0, 3.2}}, false);
    auto near = [](const Coordinate& a, const Coordinate& b) {
        return std::fabs(a.latitude - b.latitude) < 1e-9 && std::fabs(a.longitude - b.longitude) < 1e-9;
    };

    auto onScreen = [&](const Coordinate& place) {
        return map->convertPointToView(map->convertCoordinateToPoint(place), nullptr);
    };
    // Dragged right by a tenth of its width and down by a tenth of its height: the place under
    // the pointer went with it.
    const double scale = map->projection().scale;
    const Coordinate grabbed = map->projection().coordinateForPoint(map->convertPointFromView({160, 200}, nullptr));
    pointer.press(window(), {160, 200});
    pointer.move(window(), {176, 210});
    pointer.move(window(), {192, 220});
    EXPECT_NEAR(onScreen(grabbed).x, 192.0, 1e-9);
    EXPECT_NEAR(onScreen(grabbed).y, 220.0, 1e-9);
    EXPECT_LT(map->region().center.longitude, 10.0);
    EXPECT_GT(map->region().center.latitude, 50.0);
    pointer.release(window(), {192, 220});
    EXPECT_NEAR(map->projection().scale / scale, 1.0, 1e-12) << "a drag keeps the zoom";

    // A drag from the map's side edge is left to what holds it (pages to swipe).
    const CoordinateRegion before = map->region();
    pointer.press(window(), {315, 200});
    pointer.move(window(), {215, 200});
    pointer.release(window(), {215, 200});
    EXPECT_TRUE(near(map->region().center, before.center));

    // One step away zooms in around the pointer: the place under it stays.
    map->setRegion({{50.0, 10.0}, {2.0, 3.2}}, false);
    const Point at{240, 150}; // a quarter from the right edge, a quarter from the top
    const Coordinate place = map->projection().coordinateForPoint(map->convertPointFromView(at, nullptr));
    EXPECT_TRUE(near(map->region().center, {50.0, 10.0}));
    pointer.wheel(window(), at, {0, 1});
    const auto zoomed = map->region();
    EXPECT_NEAR(zoomed.span.latitudeDelta, 2.0 / PointerInput::kWheelZoom, 1e-12);
    const Point placeNow = onScreen(place);
    EXPECT_NEAR(placeNow.x, at.x, 1e-9);
    EXPECT_NEAR(placeNow.y, at.y, 1e-9);
    pointer.wheel(window(), at, {0, -1});
    EXPECT_TRUE(near(map->region().center, {50.0, 10.0})) << "one step back undoes it";

    // Zoomed out as far as it goes, the map shows the whole earth and nothing beyond.
    pointer.wheel(window(), at, {0, -100});
    EXPECT_DOUBLE_EQ(map->region().span.latitudeDelta, 180.0);
    EXPECT_DOUBLE_EQ(map->region().span.longitudeDelta, 360.0);
    EXPECT_LE(std::fabs(map->region().center.latitude), 90.0);
    EXPECT_LE(std::fabs(map->region().center.longitude), 180.0);
}
