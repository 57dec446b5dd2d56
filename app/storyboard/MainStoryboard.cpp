/*
 * Describes the main storyboard in code. Each scene identifier is tied to a controller class, and
 * most scenes also get a builder that lays out the views and connects the controller's outlets,
 * delegates and actions. defineMainStoryboard adds the launch, terms, empty, login, main and menu
 * scenes, makes launch the initial scene and declares two modal segues. It then adds the vehicle
 * scenes to the same storyboard. Builders size views from the screen view's bounds at build time;
 * autoresizing masks keep them in place as that size changes.
 */
#include "app/storyboard/MainStoryboard.h"

#include "app/AppDelegate.h"
#include "app/screens/EmptyViewController.h"
#include "app/screens/LaunchViewController.h"
#include "app/screens/LoginViewController.h"
#include "app/screens/MainViewController.h"
#include "app/screens/MenuViewController.h"
#include "app/screens/TermsViewController.h"
#include "platform/kit/LoadingButton.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/WebView.h"
#include "app/storyboard/SceneSupport.h"
#include "app/storyboard/StaticTableView.h"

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

// Texts of the scenes (keys of the localisation table).
constexpr const char* kAppTitle = "Velmoro";
constexpr const char* kUserNamePlaceholder = "User name";
constexpr const char* kPasswordPlaceholder = "Password";
constexpr const char* kSignInTitle = "Sign in";
constexpr const char* kAgreeTitle = "I agree";
constexpr const char* kVehiclesItem = "Vehicles";
constexpr const char* kAccountItem = "Account";
constexpr const char* kAboutItem = "About";
constexpr const char* kLogOutItem = "Log out";

// The login form keeps a phone's width on wider screens.
constexpr double kFormWidth = 280.0;
// Both side margins flexible: a control of fixed width stays centred as its superview widens or
// narrows.
constexpr unsigned kCentred =
    platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin;
// An opaque dark grey, used behind both the menu scene and its table so the rows blend into the
// screen.
const platform::Color kMenuBackground = platform::Color::colorWithWhite(0.2, 1.0);

// The launch image over the whole screen (the launch and the placeholder scenes).
std::shared_ptr<platform::ImageView> launchImage(const std::shared_ptr<View>& view) {
    // Starts at the view's current bounds and follows later size changes through the flexible-size
    // mask. Aspect fill covers the whole screen, and clipping cuts off whatever overflows.
    auto imageView = std::make_shared<platform::ImageView>(view->bounds());
    imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setAutoresizingMask(kFlexibleSize);
    view->addSubview(imageView);
    return imageView;
}

std::shared_ptr<View> buildLaunchScene(const std::shared_ptr<LaunchViewController>& launch,
                                       SceneContext& context) {
    auto view = screenView(context, kBarColor);
    // The launch and empty scenes look alike; only the controller whose outlet is filled differs.
    launch->launchImageView = launchImage(view);
    return view;
}

std::shared_ptr<View> buildTermsScene(const std::shared_ptr<TermsViewController>& terms,
                                      SceneContext& context) {
    auto view = screenView(context, platform::Color::whiteColor());
    const Rect bounds = view->bounds();
    // The agree button sits one margin above the bottom edge. The web view runs from below the
    // status bar down to half a margin above the button.
    const double barTop = bounds.height() - kControlHeight - kMargin;
    auto webView = std::make_shared<platform::WebView>(
        Rect(0.0, kStatusBarHeight, bounds.width(), barTop - kStatusBarHeight - kMargin / 2.0));
    webView->setAutoresizingMask(kFlexibleSize);
    // As delegate, the controller decides every load, so tapped links leave the page through its
    // handler.
    webView->setDelegate(terms);
    view->addSubview(webView);
    terms->tosWebView = webView;

    auto agree = std::make_shared<platform::Button>(
        Rect(kMargin, barTop, bounds.width() - 2.0 * kMargin, kControlHeight));
    agree->setTitle(localized(kAgreeTitle), platform::ControlStateNormal);
    agree->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    agree->setBackgroundColor(kBarColor);
    // The button widens with the screen and keeps its distance from the bottom when the height
    // changes.
    agree->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
    agree->addTarget(terms, &TermsViewController::agreePressed, platform::ControlEventTouchUpInside);
    view->addSubview(agree);
    return view;
}

std::shared_ptr<View> buildEmptyScene(const std::shared_ptr<EmptyViewController>& empty,
                                      SceneContext& context) {
    auto view = screenView(context, kBarColor);
    empty->launchImageView = launchImage(view);
    return view;
}

std::shared_ptr<platform::TextField> formField(const Rect& frame, const char* placeholder) {
    auto field = std::make_shared<platform::TextField>(frame);
    field->setPlaceholder(localized(placeholder));
    field->setBorderStyle(platform::TextBorderStyle::RoundedRect);
    field->setBackgroundColor(platform::Color::whiteColor());
    field->setAutoresizingMask(kCentred);
    return field;
}

std::shared_ptr<View> buildLoginScene(const std::shared_ptr<LoginViewController>& login,
                                      SceneContext& context) {
    auto view = screenView(context, kBarColor);
    const Rect bounds = view->bounds();
    // The form is kFormWidth wide unless the screen cannot fit that with a margin on each side.
    // For example, on a screen 1024 wide the left edge is (1024 − 280) / 2 = 372.
    const double width = std::min(kFormWidth, bounds.width() - 2.0 * kMargin);
    const double left = (bounds.width() - width) / 2.0;
    // The title, the two fields and the button start about three control heights above the middle,
    // but never above one margin below the status bar.
    double top = std::max(kStatusBarHeight + kMargin, bounds.height() / 2.0 - 3.0 * kControlHeight);

    auto title = std::make_shared<platform::Label>(Rect(left, top, width, kControlHeight));
    title->setText(localized(kAppTitle));
    title->setFont(platform::Font::boldSystemFontOfSize(28.0));
    title->setTextColor(platform::Color::whiteColor());
    title->setTextAlignment(platform::TextAlignment::Center);
    title->setAutoresizingMask(kCentred);
    view->addSubview(title);
    top += kControlHeight + kMargin;

    auto userName = formField(Rect(left, top, width, kControlHeight), kUserNamePlaceholder);
    userName->setKeyboardType(platform::KeyboardType::ASCIICapable);
    userName->setReturnKeyType(platform::ReturnKeyType::Next);
    // Both fields report to the login controller, which can tell them apart through the outlets
    // connected at the end.
    userName->setDelegate(login);
    view->addSubview(userName);
    top += kControlHeight + kMargin / 2.0;

    auto password = formField(Rect(left, top, width, kControlHeight), kPasswordPlaceholder);
    password->setSecureTextEntry(true);
    password->setReturnKeyType(platform::ReturnKeyType::Go);
    password->setDelegate(login);
    view->addSubview(password);
    top += kControlHeight + kMargin;

    auto button = std::make_shared<platform::LoadingButton>(Rect(left, top, width, kControlHeight));
    button->setTitle(localized(kSignInTitle), platform::ControlStateNormal);
    button->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
    button->setBackgroundColor(platform::Color::colorWithWhite(0.2, 1.0));
    button->setAutoresizingMask(kCentred);
    button->addTarget(login, &LoginViewController::onLoginClick, platform::ControlEventTouchUpInside);
    view->addSubview(button);

    // The outlets are connected after all four views exist and have been added to the screen view.
    login->loginTextField = userName;
    login->passwordTextField = password;
    login->loginButton = button;
    return view;
}

std::shared_ptr<View> buildMenuScene(const std::shared_ptr<MenuViewController>& menu, SceneContext& context) {
    auto view = screenView(context, kMenuBackground);
    const Rect bounds = view->bounds();
    // A static table of four titled rows, each bound to one of the menu controller's methods,
    // placed below the status bar and filling the rest of the screen.
    auto table = StaticTableView::make(
        Rect(0.0, kStatusBarHeight, bounds.width(), bounds.height() - kStatusBarHeight),
        {{localized(kVehiclesItem), platform::TargetAction::make(menu, &MenuViewController::showVehicles)},
         {localized(kAccountItem), platform::TargetAction::make(menu, &MenuViewController::showAccount)},
         {localized(kAboutItem), platform::TargetAction::make(menu, &MenuViewController::showAbout)},
         {localized(kLogOutItem), platform::TargetAction::make(menu, &MenuViewController::logout)}});
    table->setBackgroundColor(kMenuBackground);
    table->setTextColor(platform::Color::whiteColor());
    table->setAutoresizingMask(kFlexibleSize);
    // A menu of four items draws no lines under rows that are not there.
    table->setTableFooterView(std::make_shared<View>(Rect()));
    view->addSubview(table);
    return view;
}

} // namespace

void defineMainStoryboard(platform::Storyboard& storyboard) {
    // The launch scene is the one the storyboard starts with, and its terms segue presents the
    // terms scene modally.
    storyboard.addScene<LaunchViewController>(kLaunchSceneIdentifier, buildLaunchScene)
        .segue(LaunchViewController::kTermsSegueIdentifier, kTermsSceneIdentifier,
               platform::SegueKind::Modal);
    storyboard.setInitialScene(kLaunchSceneIdentifier);
    storyboard.addScene<TermsViewController>(kTermsSceneIdentifier, buildTermsScene);
    storyboard.addScene<EmptyViewController>(kEmptySceneIdentifier, buildEmptyScene);
    storyboard.addScene<LoginViewController>(kLoginSceneIdentifier, buildLoginScene);
    // The container builds its own view; the chooser is presented over it.
    storyboard.addScene<MainViewController>(kMainSceneIdentifier)
        .segue(kChooseSegueIdentifier, kChooseSceneIdentifier, platform::SegueKind::Modal);
    storyboard.addScene<MenuViewController>(kMenuSceneIdentifier, buildMenuScene);

    // Adds the remaining vehicle scenes to this same storyboard object.
    defineVehicleListScenes(storyboard);
    defineVehicleScenes(storyboard);
    defineVehicleTabScenes(storyboard);
}

void registerMainStoryboard() {
    // Ties kMainStoryboardName to defineMainStoryboard, which fills whichever storyboard it is
    // given.
    platform::Storyboard::registerStoryboard(kMainStoryboardName, defineMainStoryboard);
}
