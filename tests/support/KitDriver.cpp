/*
 * Test helpers that act as a user on the kit's views and read back their state. Touches are
 * converted to window coordinates and sent through the window, so hit testing and gesture
 * recognizers run as they would for a user. When a view is in no window, the helpers for rows and
 * tab items call the view directly. Animations advance only through the manual clock: advanceClock
 * casts the current clock to ManualClock and throws std::bad_cast if it is another kind. The map
 * and table readers only collect what the views hold.
 */
#include "tests/support/KitDriver.h"

#include "platform/foundation/Clock.h"
#include "platform/kit/DatePickerSheet.h"
#include "platform/kit/ProgressOverlay.h"
#include "platform/kit/RevealViewController.h"
#include "platform/kit/SwipeTabViewController.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>

namespace kitdriver {

using namespace platform;

namespace {

// The toolbar that shows the item, below the view.
std::shared_ptr<Toolbar> toolbarWithItem(const std::shared_ptr<View>& root,
                                         const std::shared_ptr<BarButtonItem>& item) {
    // A depth-first search that checks the view itself before its subviews and returns the first
    // toolbar holding the item.
    if (!root)
        return nullptr;
    if (auto toolbar = std::dynamic_pointer_cast<Toolbar>(root))
        for (const auto& i : toolbar->items())
            if (i == item)
                return toolbar;
    for (const auto& sub : root->subviews())
        if (auto found = toolbarWithItem(sub, item))
            return found;
    return nullptr;
}

bool pressSheetButton(const std::shared_ptr<DatePickerSheet>& sheet,
                      const std::shared_ptr<BarButtonItem>& button, const std::function<void()>& direct) {
    // The real tap is used only when the toolbar is on screen and reports a frame for the item.
    // Success means the tap landed and the sheet closed; a failed tap returns false with no
    // fallback.
    if (auto toolbar = toolbarWithItem(sheet->view(), button); toolbar && toolbar->window())
        if (auto frame = toolbar->frameForItem(button))
            return tapView(toolbar, {frame->midX(), frame->midY()}) && !sheet->isVisible();
    // If there is no window or no frame, the button is pressed directly, and success is again
    // judged by the sheet having closed.
    direct();
    return !sheet->isVisible();
}

} // namespace

void advanceClock(double seconds) {
    dynamic_cast<ManualClock&>(Clock::current()).advance(seconds);
}

void resetKitState() {
    DatePickerSheet::dismissAll();
    ProgressOverlay::dismiss();
    ProgressOverlay::resetAppearance();
    TabBarItem::resetAppearance();
}

bool tapView(const std::shared_ptr<View>& view, Point point) {
    auto window = view ? view->window() : nullptr;
    if (!window)
        return false;
    // A null target view means window coordinates.
    return window->sendTap(view->convertPointToView(point, nullptr));
}

bool dragView(const std::shared_ptr<View>& view, Point start, Point translation) {
    auto window = view ? view->window() : nullptr;
    if (!window)
        return false;
    return window->sendPan(view->convertPointToView(start, nullptr), translation);
}

bool selectRow(const std::shared_ptr<TableView>& table, long row) {
    // Only section 0 is used; the row must be in [0, number of rows).
    if (!table || row < 0 || row >= table->numberOfRowsInSection(0))
        return false;
    const IndexPath indexPath{0, row};
    // A row has a cell only when it is in view, so the table scrolls to it without animation
    // before the tap.
    if (!table->cellForRowAtIndexPath(indexPath))
        table->scrollToRowAtIndexPath(indexPath, TableViewScrollPosition::None, false);
    if (!table->window())
        return table->tapRowAtIndexPath(indexPath);
    const Rect rect = table->rectForRowAtIndexPath(indexPath);
    tapView(table, {rect.midX(), rect.midY()});
    // The result is judged by the selection rather than by the tap, so a row that refuses
    // selection gives false.
    return table->indexPathForSelectedRow() == indexPath;
}

void scrollTable(const std::shared_ptr<TableView>& table, double points) {
    const Point offset = table->contentOffset();
    // Only the vertical offset changes, without animation, and x is kept.
    table->setContentOffset({offset.x, offset.y + points}, false);
}

void scrollTableToBottom(const std::shared_ptr<TableView>& table) {
    // Exact heights replace estimates as rows come into view, so the end may move while scrolling.
    for (int i = 0; i < 1000; ++i) {
        const double before = table->contentOffset().y;
        // Asks for an offset of the whole content height and relies on the table to limit it. The
        // loop stops when an attempt leaves the offset unchanged, and gives up after 1000 rounds.
        table->setContentOffset({0.0, table->contentSize().height}, false);
        if (table->contentOffset().y == before)
            return;
    }
}

std::vector<std::string> visibleRowTexts(const std::shared_ptr<TableView>& table) {
    std::vector<std::string> texts;
    for (const auto& cell : table->visibleCells())
        texts.push_back(cell->textLabel()->text());
    return texts;
}

bool swipe(const std::shared_ptr<SwipeTabViewController>& container, bool forward) {
    auto pages = container->pagesView();
    const Rect b = pages->bounds();
    // Going forward drags leftwards. For example, a page 320 points wide gives dx = -192, starting
    // at x = 310.
    const double dx = (forward ? -0.6 : 0.6) * b.width();
    // The drag starts 10 points inside the edge it leaves from, so it begins within the pages
    // view.
    const Point start{forward ? b.maxX() - 10.0 : b.minX() + 10.0, b.midY()};
    if (!dragView(pages, start, {dx, 0.0}))
        return false;
    // Moves the clock by the settle time so the page animation finishes before the helper returns.
    advanceClock(SwipeTabViewController::kSettleDuration);
    return true;
}

bool swipeAndSettleBack(const std::shared_ptr<SwipeTabViewController>& container, bool forward) {
    auto pages = container->pagesView();
    const Rect b = pages->bounds();
    // A slow quarter of a page: neither far enough nor fast enough to turn it.
    const double dx =
        (forward ? -1.0 : 1.0) * std::min(0.25 * b.width(), SwipeTabViewController::kFlickVelocity / 8.0);
    if (!dragView(pages, {b.midX(), b.midY()}, {dx, 0.0}))
        return false;
    advanceClock(SwipeTabViewController::kSettleDuration);
    return true;
}

bool tapTabItem(const std::shared_ptr<TabBar>& tabBar, size_t index) {
    if (!tabBar || index >= tabBar->items().size())
        return false;
    const auto item = tabBar->items()[index];
    // With no window, the item is tapped directly through the tab bar.
    if (!tabBar->window())
        return tabBar->tapItem(item);
    const auto frame = tabBar->frameForItem(item);
    // Returns false when the bar gives no frame for the item.
    return frame && tapView(tabBar, {frame->midX(), frame->midY()});
}

bool tapRevealFront(const std::shared_ptr<RevealViewController>& container) {
    auto front = container->frontView();
    auto window = front ? front->window() : nullptr;
    if (!window)
        return false;
    // The middle of the part of the front that is on screen.
    const Rect inWindow = front->convertRectToView(front->bounds(), nullptr);
    // Clips the front view to the window horizontally. For example, a front at x 260 to 580 in a
    // 320-wide window gives left 260 and right 320, so the tap lands at x 290.
    const double left = std::max(inWindow.minX(), 0.0);
    const double right = std::min(inWindow.maxX(), window->bounds().width());
    // A front view wholly off screen gets no tap.
    if (right <= left)
        return false;
    return window->sendTap({(left + right) / 2.0, inWindow.midY()});
}

bool dragRevealFront(const std::shared_ptr<RevealViewController>& container, double startX, double dx) {
    auto front = container->frontView();
    if (!front)
        return false;
    // The drag runs along the vertical middle of the front view's bounds; startX is in front-view
    // coordinates.
    return dragView(front, {startX, front->bounds().midY()}, {dx, 0.0});
}

bool pressDateSheetDone(std::optional<Date> date) {
    auto sheet = DatePickerSheet::visibleSheet();
    if (!sheet)
        return false;
    if (date)
        sheet->setSelectedDate(*date);
    return pressSheetButton(sheet, sheet->doneButton(), [&] { sheet->pressDone(); });
}

bool pressDateSheetCancel() {
    auto sheet = DatePickerSheet::visibleSheet();
    if (!sheet)
        return false;
    return pressSheetButton(sheet, sheet->cancelButton(), [&] { sheet->pressCancel(); });
}

bool turnDateSheetTo(const std::string& day) {
    auto sheet = DatePickerSheet::visibleSheet();
    auto picker = sheet ? sheet->picker() : nullptr;
    auto window = picker ? picker->window() : nullptr;
    // The fixed format puts the year at offset 0 (4 digits), the month at 5 and the day at 8 (2
    // digits each). This is how the Part entries below slice it.
    const DateFormatter formatter("yyyy-MM-dd");
    const auto target = formatter.dateFromString(day);
    if (!window || !target)
        return false;
    auto partOf = [&](const Date& date, size_t at, size_t length) {
        // Reads one numeric field of a date by formatting it and parsing the slice.
        return std::stoi(formatter.stringFromDate(date).substr(at, length));
    };
    struct Part {
        DatePickerColumn column;
        size_t at;
        size_t length;
    };
    // The year first and the day last, so that a month's end met on the way does not count.
    for (const Part& part : {Part{DatePickerColumn::Year, 0, 4}, Part{DatePickerColumn::Month, 5, 2},
                             Part{DatePickerColumn::Day, 8, 2}}) {
        for (int moves = 0; picker->focusedColumn() != part.column; ++moves)
            if (moves > 3 || !sendKey(*window, Key::Tab))
                return false;
        const int steps =
            partOf(*target, part.at, part.length) - partOf(picker->date(), part.at, part.length);
        for (int i = 0; i < std::abs(steps); ++i)
            if (!sendKey(*window, steps < 0 ? Key::Up : Key::Down))
                return false;
        // One second per column lets the wheel settle before the next column reads the picker's
        // date.
        advanceClock(1.0);
    }
    // Success is checked on the sheet's selected date, not on the picker.
    return formatter.stringFromDate(sheet->selectedDate()) == day;
}

bool clickLink(const std::shared_ptr<WebView>& webView, const std::string& href) {
    const auto links = webView->links();
    // Only links that the page lists are clicked.
    if (std::find(links.begin(), links.end(), href) == links.end())
        return false;
    return webView->clickLink(href);
}

std::vector<Coordinate> annotationCoordinates(const std::shared_ptr<MapView>& map) {
    std::vector<Coordinate> result;
    for (const auto& annotation : map->annotations())
        result.push_back(annotation->coordinate());
    return result;
}

std::vector<std::string> annotationTitles(const std::shared_ptr<MapView>& map) {
    std::vector<std::string> result;
    for (const auto& annotation : map->annotations())
        result.push_back(annotation->title().value_or(std::string()));
    return result;
}

std::shared_ptr<PolylineRenderer> polylineRenderer(const std::shared_ptr<MapView>& map) {
    for (const auto& overlay : map->overlays())
        if (std::dynamic_pointer_cast<Polyline>(overlay))
            return std::dynamic_pointer_cast<PolylineRenderer>(map->rendererForOverlay(overlay));
    return nullptr;
}

std::vector<std::vector<Coordinate>> polylineCoordinates(const std::shared_ptr<MapView>& map) {
    std::vector<std::vector<Coordinate>> result;
    for (const auto& overlay : map->overlays())
        if (auto line = std::dynamic_pointer_cast<Polyline>(overlay))
            result.push_back(line->coordinates());
    return result;
}

CoordinateRegion mapRegion(const std::shared_ptr<MapView>& map) {
    return map->region();
}

} // namespace kitdriver
