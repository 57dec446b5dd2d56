#pragma once

#include "platform/foundation/Coordinate.h"
#include "platform/foundation/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MapGeometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Annotation;
class MapView;
class PolylineRenderer;
class RevealViewController;
class SwipeTabViewController;
class TabBar;
class TableView;
class TableViewCell;
class View;
class WebView;
} // namespace platform

// What a user does with the lists, maps, web pages, tab bars and kit components, and what a test
// reads of them. Touches go through the window when the view is in one, as the user's would.
// Animations are left running: tests advance the manual clock themselves, except where a
// function says it settles.
namespace kitdriver {

// The manual clock of the tests, moved forward.
void advanceClock(double seconds);

// Forgets what the kit components keep between screens: shown date sheets (without callbacks),
// the progress overlay and its colours, the tab bar item appearance (between tests).
void resetKitState();

// A tap at a point of the view (its own coordinates), through its window; false when the view is
// in no window or nothing there takes touches.
bool tapView(const std::shared_ptr<platform::View>& view, platform::Point point);
// A drag from a point of the view (its own coordinates) by the translation, through its window.
bool dragView(const std::shared_ptr<platform::View>& view, platform::Point start,
              platform::Point translation);

// Tables.
// Scrolls the row into view and taps it (directly when the table is in no window); false when
// the table has no such row or the tap selected nothing.
bool selectRow(const std::shared_ptr<platform::TableView>& table, long row);
// Scrolls by the points (down when positive), as far as the content goes.
void scrollTable(const std::shared_ptr<platform::TableView>& table, double points);
void scrollTableToBottom(const std::shared_ptr<platform::TableView>& table);
// The main texts of the cells in view, top first ("" for a cell without one).
std::vector<std::string> visibleRowTexts(const std::shared_ptr<platform::TableView>& table);

// The swipe-tab container: a swipe of 0.6 of the page width towards the next page (forward) or the
// previous one, then the pages settle (the clock moves on by the settling time).
bool swipe(const std::shared_ptr<platform::SwipeTabViewController>& container, bool forward);
// A short swipe that settles back on the page it started from.
bool swipeAndSettleBack(const std::shared_ptr<platform::SwipeTabViewController>& container, bool forward);

// Tab bars: a tap on the item at the index.
bool tapTabItem(const std::shared_ptr<platform::TabBar>& tabBar, size_t index);

// The reveal container: a tap on its front view, and a drag on it from a point (front view
// coordinates) by dx.
bool tapRevealFront(const std::shared_ptr<platform::RevealViewController>& container);
bool dragRevealFront(const std::shared_ptr<platform::RevealViewController>& container, double startX,
                     double dx);

// The date picker sheet on top: picks a date (when given) and presses Done, or presses Cancel;
// false when no sheet is shown.
bool pressDateSheetDone(std::optional<platform::Date> date = std::nullopt);
bool pressDateSheetCancel();
// Turns the picker of the date sheet on top to the day ("yyyy-MM-dd") with the keys, as a user at
// the window would: the year, the month and the day column each in turn (tab), up and down, and
// lets the wheels settle. False when no sheet is shown or the picker does not come to the day.
bool turnDateSheetTo(const std::string& day);

// Web views: a tap on the link with that address of the page shown; false when the page has
// none.
bool clickLink(const std::shared_ptr<platform::WebView>& webView, const std::string& href);

// Maps.
std::vector<platform::Coordinate> annotationCoordinates(const std::shared_ptr<platform::MapView>& map);
std::vector<std::string> annotationTitles(const std::shared_ptr<platform::MapView>& map);
// The renderer of the map's first polyline, or nothing.
std::shared_ptr<platform::PolylineRenderer> polylineRenderer(const std::shared_ptr<platform::MapView>& map);
// The points of the map's polylines, each line in order.
std::vector<std::vector<platform::Coordinate>>
polylineCoordinates(const std::shared_ptr<platform::MapView>& map);
platform::CoordinateRegion mapRegion(const std::shared_ptr<platform::MapView>& map);

} // namespace kitdriver
