/*
 * Defines the vehicle page and its first two tabs. The page's root holds a content area above a
 * tab bar at the bottom. Through an embed segue, the content area receives the swipe-tab container
 * scene, which is added without a builder of its own. The tab bar gets one item per tab title and
 * has the page as its delegate. The Info and Live scenes are added under the identifiers of the
 * first two entries of the page's tab list.
 */
#include "app/storyboard/MainStoryboard.h"

#include "app/storyboard/ListCells.h"
#include "app/storyboard/SceneSupport.h"
#include "app/vehicle/InfoDetailViewController.h"
#include "app/vehicle/LiveDetailViewController.h"
#include "app/vehicle/VehicleViewController.h"
#include "platform/kit/SwipeTabViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapView.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"

#include <array>
#include <memory>

using platform::Rect;
using platform::SceneContext;
using platform::View;
using scene::kFlexibleSize;
using scene::localized;
using scene::screenView;

namespace {

constexpr const char* kVehicleSceneIdentifier = "VehicleVC";
// The swipe-tab container that the vehicle page embeds.
constexpr const char* kPagesSceneIdentifier = "PagesVC";
constexpr const char* kPagesSegueIdentifier = "PagesSegue";

// Titles of the tab bar items, by tab index.
constexpr std::array<const char*, VehicleViewController::kTabs.size()> kTabTitles{"Info", "Live", "Map",
                                                                                  "Route", "About"};


std::shared_ptr<View> buildVehicleScene(const std::shared_ptr<VehicleViewController>& page,
                                        SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    const Rect bounds = view->bounds();
    // The tab bar takes the bottom TabBar::kHeight points and the content area everything above,
    // so the two meet at barTop with no gap or overlap.
    const double barTop = bounds.height() - platform::TabBar::kHeight;

    auto pages = std::make_shared<View>(Rect(0.0, 0.0, bounds.width(), barTop));
    pages->setAutoresizingMask(kFlexibleSize);
    view->addSubview(pages);

    auto tabBar =
        std::make_shared<platform::TabBar>(Rect(0.0, barTop, bounds.width(), platform::TabBar::kHeight));
    // Flexible width and top margin keep the bar across the bottom edge when the screen's height
    // changes, while the content area above stretches.
    tabBar->setAutoresizingMask(platform::AutoresizingFlexibleWidth |
                                platform::AutoresizingFlexibleTopMargin);
    std::vector<std::shared_ptr<platform::TabBarItem>> items;
    for (const char* title : kTabTitles)
        items.push_back(std::make_shared<platform::TabBarItem>(localized(title), nullptr, nullptr));
    tabBar->setItems(std::move(items));
    tabBar->setDelegate(page);
    view->addSubview(tabBar);
    page->pagesTabBar = tabBar;

    // Places the destination of the embed segue, the swipe-tab container, inside the content area;
    // the segue itself is declared on this scene in defineVehicleScenes.
    context.embed(kPagesSegueIdentifier, pages);
    return view;
}

std::shared_ptr<View> buildInfoScene(const std::shared_ptr<InfoDetailViewController>& info,
                                     SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    auto table = std::make_shared<platform::TableView>(view->bounds());
    table->setAutoresizingMask(kFlexibleSize);
    scene::registerVehicleCell(*table);
    scene::registerInfoCell(*table);
    // The Info tab registers the vehicle, info and loading cells, so one table serves all three
    // kinds.
    scene::registerLoadingCell(*table);
    table->setDataSource(info);
    table->setDelegate(info);
    view->addSubview(table);
    info->itemsTableView = table;
    return view;
}

std::shared_ptr<View> buildLiveScene(const std::shared_ptr<LiveDetailViewController>& live,
                                     SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    const Rect bounds = view->bounds();
    auto map = std::make_shared<platform::MapView>(bounds);
    map->setAutoresizingMask(kFlexibleSize);
    view->addSubview(map);

    auto toggle = scene::mapTypeToggle(bounds);
    // A tap on the toggle goes to the Live tab's changeMapType; the tab keeps both the map and the
    // toggle.
    toggle->addTarget(live, &LiveDetailViewController::changeMapType, platform::ControlEventTouchUpInside);
    view->addSubview(toggle);

    live->mapView = map;
    live->changeTypeButton = toggle;
    return view;
}

} // namespace

// Scenes of the vehicle page and its Info and Live tabs.
void defineVehicleScenes(platform::Storyboard& storyboard) {
    storyboard.addScene<VehicleViewController>(kVehicleSceneIdentifier, buildVehicleScene)
        .segue(kPagesSegueIdentifier, kPagesSceneIdentifier, platform::SegueKind::Embed);
    storyboard.addScene<platform::SwipeTabViewController>(kPagesSceneIdentifier);
    // Tabs 0 and 1 are bound by their position in the page's tab list, so reordering that list
    // changes which controller each identifier builds.
    storyboard.addScene<InfoDetailViewController>(VehicleViewController::kTabs[0].identifier, buildInfoScene);
    storyboard.addScene<LiveDetailViewController>(VehicleViewController::kTabs[1].identifier, buildLiveScene);
}
