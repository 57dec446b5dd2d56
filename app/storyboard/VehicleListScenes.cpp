/*
 * Builds four scenes: the vehicle list, the vehicle chooser, the account page and the about page.
 * Each builder receives the scene's controller and context and starts from a white full-screen
 * root. It adds a table or web view, makes the controller its data source and delegate, and hands
 * the view to the controller. The chooser, which has no navigation bar, gets its own bar with a
 * centred title and a Cancel button, and its table starts below that bar. defineVehicleListScenes
 * adds the four builders under their identifiers, plus a push segue from the list.
 */
#include "app/storyboard/MainStoryboard.h"

#include "app/AppDelegate.h"
#include "app/screens/AboutViewController.h"
#include "app/screens/AccountViewController.h"
#include "app/screens/ChooseVehicleTableViewController.h"
#include "app/screens/MenuViewController.h"
#include "app/screens/VehiclesTableViewController.h"
#include "app/storyboard/ListCells.h"
#include "app/storyboard/SceneSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"

#include <algorithm>
#include <memory>

using platform::Rect;
using platform::SceneContext;
using platform::View;
using scene::kControlHeight;
using scene::kFlexibleSize;
using scene::kMargin;
using scene::kStatusBarHeight;
using scene::localized;
using scene::screenView;

namespace {

// The chooser has no navigation bar: its title and Cancel stand in a bar of its own.
constexpr const char* kChooserTitle = "Choose a vehicle";
// Upper bound of Cancel's width; a title that fits only in more room is held to 80 points.
constexpr double kCancelWidth = 80.0;
// Cancel stays a comfortable target however short its title.
constexpr double kMinimumCancelWidth = 44.0;

// A table over the whole view.
std::shared_ptr<platform::TableView> fullTable(const std::shared_ptr<View>& view) {
    // The table takes the root view's bounds with flexible width and height, so it always covers
    // the scene; the chooser builds its own table instead because its table starts below the bar.
    auto table = std::make_shared<platform::TableView>(view->bounds());
    table->setAutoresizingMask(kFlexibleSize);
    view->addSubview(table);
    return table;
}

std::shared_ptr<View> buildVehiclesScene(const std::shared_ptr<VehiclesTableViewController>& list,
                                         SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    auto table = fullTable(view);
    scene::registerVehicleCell(*table);
    scene::registerLoadingCell(*table);
    table->setDataSource(list);
    table->setDelegate(list);
    list->itemsTableView = table;
    return view;
}

std::shared_ptr<View> buildChooseScene(const std::shared_ptr<ChooseVehicleTableViewController>& chooser,
                                       SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    const Rect bounds = view->bounds();
    // The bar covers the status bar strip plus one control height: 20 + 44 = 64 points.
    const double barHeight = kStatusBarHeight + kControlHeight;

    auto bar = std::make_shared<View>(Rect(0.0, 0.0, bounds.width(), barHeight));
    bar->setBackgroundColor(kBarColor);
    // With flexible width only, the bar keeps its 64-point height and stays at the top.
    bar->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    view->addSubview(bar);

    // Cancel at the bar's left, as wide as its title; the title centred in the bar, in the room that
    // Cancel leaves on both sides, as a navigation bar centres its title between its items.
    auto cancel = std::make_shared<platform::Button>();
    cancel->setTitle(localized(MenuViewController::kCancelTitle), platform::ControlStateNormal);
    cancel->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    cancel->addTarget(chooser, &ChooseVehicleTableViewController::cancelAction,
                      platform::ControlEventTouchUpInside);
    // The width is the title's fitting width plus half a margin, clamped to 44 through 80: a title
    // fitting in 50 points gives 60, one fitting in 20 gives 44, and one fitting in 100 gives 80.
    const double cancelWidth =
        std::clamp(cancel->sizeThatFits({}).width + kMargin / 2.0, kMinimumCancelWidth, kCancelWidth);
    // Cancel gets no autoresizing mask, so it stays at the bar's left edge while the bar widens.
    cancel->setFrame(Rect(kMargin / 2.0, kStatusBarHeight, cancelWidth, kControlHeight));

    // The title keeps this inset on both sides. With Cancel 60 wide at x 10, side is 70 + 5 = 75,
    // so on a 320-point screen the title spans 75 to 245 and stays centred in the bar.
    const double side = cancel->frame().maxX() + kMargin / 4.0;
    auto title = std::make_shared<platform::Label>(
        Rect(side, kStatusBarHeight, bounds.width() - 2.0 * side, kControlHeight));
    title->setText(localized(kChooserTitle));
    title->setFont(platform::Font::boldSystemFontOfSize(17.0));
    title->setTextColor(platform::Color::whiteColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
    bar->addSubview(title);
    bar->addSubview(cancel);

    // The table fills the screen under the bar: on a 480-point screen it starts at 64 and is 416
    // tall.
    auto table = std::make_shared<platform::TableView>(
        Rect(0.0, barHeight, bounds.width(), bounds.height() - barHeight));
    table->setAutoresizingMask(kFlexibleSize);
    view->addSubview(table);
    scene::registerVehicleCell(*table);
    scene::registerLoadingCell(*table);
    table->setDataSource(chooser);
    table->setDelegate(chooser);
    // As in the list scene, the chooser keeps the table and dequeues vehicle and loading cells
    // from it.
    chooser->itemsTableView = table;
    return view;
}

std::shared_ptr<View> buildAccountScene(const std::shared_ptr<AccountViewController>& account,
                                        SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    auto table = fullTable(view);
    scene::registerInfoCell(*table);
    scene::registerLoadingCell(*table);
    table->setDataSource(account);
    table->setDelegate(account);
    account->infoTableView = table;
    return view;
}

std::shared_ptr<View> buildAboutScene(const std::shared_ptr<AboutViewController>& about,
                                      SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    auto webView = std::make_shared<platform::WebView>(view->bounds());
    webView->setAutoresizingMask(kFlexibleSize);
    webView->setDelegate(about);
    view->addSubview(webView);
    // The about page has no table: the web view fills the screen and reports to the controller as
    // its delegate.
    about->aboutWebView = webView;
    return view;
}

} // namespace

// Scenes of the vehicle list, the vehicle chooser, the account and about pages and their cells.
void defineVehicleListScenes(platform::Storyboard& storyboard) {
    // Only the list scene carries a segue: a push under the list's detail identifier to the scene
    // under the list's vehicle scene identifier. The other three scenes are added with no segues.
    storyboard.addScene<VehiclesTableViewController>(kVehiclesSceneIdentifier, buildVehiclesScene)
        .segue(VehiclesTableViewController::kDetailSegueIdentifier,
               VehiclesTableViewController::kVehicleSceneIdentifier, platform::SegueKind::Push);
    storyboard.addScene<ChooseVehicleTableViewController>(kChooseSceneIdentifier, buildChooseScene);
    storyboard.addScene<AccountViewController>(MenuViewController::kAccountSceneIdentifier,
                                               buildAccountScene);
    storyboard.addScene<AboutViewController>(MenuViewController::kAboutSceneIdentifier, buildAboutScene);
}
