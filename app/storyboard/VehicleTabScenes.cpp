/*
 * Defines the vehicle page's Map, Route and About tabs, each under a local scene identifier. Every
 * builder starts from a white full-screen root and hands its views to the tab controller. The Map
 * tab gets a map, the shared map type toggle and a centred activity spinner. The Route tab gets a
 * table whose route cells are built in code, each stacking six captioned values. The About tab
 * gets a table of info and loading cells.
 */
#include "app/storyboard/MainStoryboard.h"

#include "app/storyboard/ListCells.h"
#include "app/storyboard/SceneSupport.h"
#include "app/vehicle/AboutDetailViewController.h"
#include "app/vehicle/MapDetailViewController.h"
#include "app/vehicle/RouteDetailViewController.h"
#include "app/vehicle/VehicleRouteTableViewCell.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"

#include <memory>

using platform::Rect;
using platform::SceneContext;
using platform::View;
using scene::kFlexibleSize;
using scene::kMargin;
using scene::localized;
using scene::screenView;

namespace {

constexpr const char* kMapSceneIdentifier = "MapDetailVC";
constexpr const char* kRouteSceneIdentifier = "RouteDetailVC";
constexpr const char* kAboutSceneIdentifier = "AboutDetailVC";


// Captions of a route row (keys of the localisation table).
constexpr const char* kStatusCaption = "Status";
constexpr const char* kStartCaption = "Start time";
constexpr const char* kDurationCaption = "Duration";
constexpr const char* kDistanceCaption = "Distance";
constexpr const char* kFromCaption = "From";
constexpr const char* kToCaption = "To";

// A route row: six captioned values stacked in a row of the tab's entry height.
constexpr double kRouteTop = 10.0;
// Each block is 40 points tall: a 16-point caption and a 22-point value, leaving 2 points before
// the next caption.
constexpr double kRouteBlockHeight = 40.0;
constexpr double kCaptionHeight = 16.0;
constexpr double kValueHeight = 22.0;
const platform::Color kCaptionColor = platform::Color::grayColor();

// Flexible on all four margins, so a view keeps its place in the middle as the bounds change.
constexpr unsigned kCentred =
    platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
    platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin;

// The same full-screen, fully stretching table as the list scenes use, shared here by the Route
// and About tabs.
std::shared_ptr<platform::TableView> tabTable(const std::shared_ptr<View>& view) {
    auto table = std::make_shared<platform::TableView>(view->bounds());
    table->setAutoresizingMask(kFlexibleSize);
    view->addSubview(table);
    return table;
}

std::shared_ptr<View> buildMapScene(const std::shared_ptr<MapDetailViewController>& tab,
                                    SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    const Rect bounds = view->bounds();

    // The map shows the tab's markers only, no position of the user.
    auto map = std::make_shared<platform::MapView>(bounds);
    map->setAutoresizingMask(kFlexibleSize);
    view->addSubview(map);
    tab->mapView = map;

    // The same toggle as the Live tab's, in the same corner.
    auto toggle = scene::mapTypeToggle(bounds);
    toggle->addTarget(tab, &MapDetailViewController::changeMapType, platform::ControlEventTouchUpInside);
    view->addSubview(toggle);
    tab->changeTypeButton = toggle;

    auto spinner =
        std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorViewStyle::Gray);
    const double side = 37.0;
    // The spinner is centred by its frame: on 320 by 480 bounds the 37-point spinner sits at
    // 141.5, 221.5.
    spinner->setFrame(Rect((bounds.width() - side) / 2.0, (bounds.height() - side) / 2.0, side, side));
    spinner->setAutoresizingMask(kCentred);
    view->addSubview(spinner);
    tab->loadingIndicator = spinner;
    return view;
}

// One captioned value of a route row; gives the value's label.
std::shared_ptr<platform::Label> routeValue(const std::shared_ptr<View>& content, int index,
                                            const char* caption) {
    // Each label spans the content width less a margin on each side; on a 320-point cell that is
    // 280.
    const double width = content->bounds().width() - 2.0 * kMargin;
    // Blocks stack by index from 10 points down: index 3 puts the caption at 130 to 146 and the
    // value at 146 to 168.
    const double top = kRouteTop + index * kRouteBlockHeight;
    auto captionLabel = std::make_shared<platform::Label>(Rect(kMargin, top, width, kCaptionHeight));
    captionLabel->setText(localized(caption));
    captionLabel->setFont(platform::Font::systemFontOfSize(12.0));
    captionLabel->setTextColor(kCaptionColor);
    captionLabel->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    content->addSubview(captionLabel);

    // The value label starts without text and is returned so that the cell can keep it for later
    // filling.
    auto value = std::make_shared<platform::Label>(Rect(kMargin, top + kCaptionHeight, width, kValueHeight));
    value->setFont(platform::Font::systemFontOfSize(16.0));
    value->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    content->addSubview(value);
    return value;
}

std::shared_ptr<platform::TableViewCell> makeRouteCell(double width) {
    auto cell = std::make_shared<VehicleRouteTableViewCell>(platform::TableViewCellStyle::Default,
                                                            RouteDetailViewController::kRouteCellIdentifier);
    // The cell takes the width captured when the scene was built and the tab's entry row height;
    // the last block, index 5, ends at 210 + 16 + 22 = 248 points.
    cell->setFrame(Rect(0.0, 0.0, width, RouteDetailViewController::kEntryRowHeight));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    auto content = cell->contentView();
    // The index fixes each block's position, so the order status, start, duration, distance, from,
    // to is the order on screen.
    cell->statusLabel = routeValue(content, 0, kStatusCaption);
    cell->timeLabel = routeValue(content, 1, kStartCaption);
    cell->durationLabel = routeValue(content, 2, kDurationCaption);
    cell->distanceLabel = routeValue(content, 3, kDistanceCaption);
    cell->fromLabel = routeValue(content, 4, kFromCaption);
    cell->toLabel = routeValue(content, 5, kToCaption);
    return cell;
}

std::shared_ptr<View> buildRouteScene(const std::shared_ptr<RouteDetailViewController>& tab,
                                      SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    auto table = tabTable(view);
    const double width = view->bounds().width();
    // The prototype closure copies the root view's width at build time, so every route cell is
    // made at that width.
    table->registerCellPrototype(RouteDetailViewController::kRouteCellIdentifier,
                                 [width] { return makeRouteCell(width); });
    scene::registerLoadingCell(*table);
    // The route ends its lines under its last entry, as the app's other lists do.
    table->setTableFooterView(std::make_shared<View>(Rect()));
    table->setDataSource(tab);
    table->setDelegate(tab);
    tab->itemsTableView = table;
    return view;
}

std::shared_ptr<View> buildAboutScene(const std::shared_ptr<AboutDetailViewController>& tab,
                                      SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    auto table = tabTable(view);
    // The value above, its caption below.
    scene::registerInfoCell(*table);
    scene::registerLoadingCell(*table);
    table->setDataSource(tab);
    table->setDelegate(tab);
    tab->itemsTableView = table;
    return view;
}

} // namespace

// Scenes of the vehicle page's Map, Route and service-data tabs.
void defineVehicleTabScenes(platform::Storyboard& storyboard) {
    // The three tabs are added with no segues, under identifiers local to this group.
    storyboard.addScene<MapDetailViewController>(kMapSceneIdentifier, buildMapScene);
    storyboard.addScene<RouteDetailViewController>(kRouteSceneIdentifier, buildRouteScene);
    storyboard.addScene<AboutDetailViewController>(kAboutSceneIdentifier, buildAboutScene);
}
