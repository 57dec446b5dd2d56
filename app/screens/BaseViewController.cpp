/*
 * Provides the base behaviour of every screen. viewDidLoad records the resting constant of the
 * scroll view's bottom constraint and switches keyboard handling off. A subclass that switches it
 * on afterwards gets keyboard observers added on each appearance and removed on each
 * disappearance. When the keyboard will show, the constraint moves to the keyboard's height. When
 * it will hide, the constraint returns to the resting value, animated by moveBottomConstraint.
 * Other helpers queue blocks, show toasts, find the AppDelegate, and give fields a Done bar.
 */
#include "app/screens/BaseViewController.h"

#include "app/AppDelegate.h"
#include "app/screens/LayoutConstraint.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace {

// Before this system version the appearance proxy leaves the bars translucent.
constexpr float kOpaqueBarsSystemVersion = 8.0f;
// Used when the notification gives no positive animation duration.
constexpr double kDefaultKeyboardAnimationSeconds = 0.25;
constexpr platform::Rect kAccessoryBarFrame{0.0, 0.0, 320.0, 44.0};

} // namespace

void BaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Before 8.0 each screen makes its own navigation bar opaque; from 8.0 on, AppDelegate's
    // appearance set-up does it.
    if (platform::floatValue(platform::Device::current().systemVersion()) < kOpaqueBarsSystemVersion)
        if (auto navigation = navigationController())
            navigation->navigationBar()->setTranslucent(false);
    // Reset here, so a subclass must switch handling on after calling this method.
    m_handleKeyboard = false;
    auto constraint = scrollViewBottomConstraint.lock();
    // The resting value the keyboard handlers compare against; it is 0 without a constraint.
    m_scrollViewBottomConstant = constraint ? constraint->constant() : 0.0;
}

void BaseViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (!m_handleKeyboard)
        return;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The blocks hold the screen weakly, so they do nothing once it is gone.
    std::weak_ptr<platform::ViewController> weak = weak_from_this();
    center.addObserver(shared_from_this(), platform::kKeyboardWillShowNotification,
                       [weak](const platform::Notification& notification) {
                           if (auto self = std::static_pointer_cast<BaseViewController>(weak.lock()))
                               self->keyboardWillShown(notification);
                       });
    center.addObserver(shared_from_this(), platform::kKeyboardWillHideNotification,
                       [weak](const platform::Notification& notification) {
                           if (auto self = std::static_pointer_cast<BaseViewController>(weak.lock()))
                               self->keyboardWillHide(notification);
                       });
}

void BaseViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Removal is keyed to this screen, the same object both observers were registered with.
    if (m_handleKeyboard)
        platform::NotificationCenter::defaultCenter().removeObserver(
            static_cast<const platform::ViewController*>(this));
}

platform::StatusBarStyle BaseViewController::preferredStatusBarStyle() const {
    return platform::StatusBarStyle::LightContent;
}

void BaseViewController::runOnMainThread(std::function<void()> block) {
    platform::dispatchMain(std::move(block));
}

void BaseViewController::runInBackground(std::function<void()> block) {
    platform::dispatchGlobal(std::move(block));
}

void BaseViewController::showErrorToast(const std::string& text) {
    platform::Toast::show(text, kToastSeconds, false);
}

void BaseViewController::showSuccessToast(const std::string& text) {
    platform::Toast::show(text, kToastSeconds, false);
}

std::shared_ptr<AppDelegate> BaseViewController::appDelegate() const {
    // Null when the application's delegate is not an AppDelegate.
    return std::dynamic_pointer_cast<AppDelegate>(platform::Application::sharedApplication().delegate());
}

void BaseViewController::accessoryViewForTextField(const std::shared_ptr<platform::TextField>& textField) {
    // A field that has an accessory view already is left as it is, so repeated calls never replace
    // the bar.
    if (!textField || textField->inputAccessoryView())
        return;
    auto toolbar = std::make_shared<platform::Toolbar>(kAccessoryBarFrame);
    auto self = std::static_pointer_cast<BaseViewController>(shared_from_this());
    // The flexible space takes the free width and pushes Done to the bar's right end.
    toolbar->setItems({platform::BarButtonItem::withBarButtonSystemItem(
                           platform::BarButtonSystemItem::FlexibleSpace, platform::TargetAction()),
                       platform::BarButtonItem::withBarButtonSystemItem(
                           platform::BarButtonSystemItem::Done, self, &BaseViewController::hideKeyboard)});
    textField->setInputAccessoryView(toolbar);
}

void BaseViewController::hideKeyboard(const platform::Sender&) {
    // viewIfLoaded avoids loading the view only to end editing.
    if (auto view = viewIfLoaded())
        view->endEditing(true);
}

void BaseViewController::keyboardWillShown(const platform::Notification& notification) {
    // The pointer form of any_cast gives null when the notification's object is not a
    // KeyboardInfo.
    const auto* info = std::any_cast<platform::KeyboardInfo>(&notification.object);
    auto constraint = scrollViewBottomConstraint.lock();
    // Acts only from the resting value, so a second will-show while raised does nothing; a resting
    // 0 and a keyboard 216 high give a constant of 216.
    if (!info || !constraint || constraint->constant() != m_scrollViewBottomConstant)
        return;
    moveBottomConstraint(info->frameEnd.height(), info->animationDuration);
}

void BaseViewController::keyboardWillHide(const platform::Notification& notification) {
    const auto* info = std::any_cast<platform::KeyboardInfo>(&notification.object);
    auto constraint = scrollViewBottomConstraint.lock();
    // Nothing to undo at rest; without keyboard info the duration is 0, which becomes the default
    // 0.25 seconds.
    if (!constraint || constraint->constant() == m_scrollViewBottomConstant)
        return;
    moveBottomConstraint(m_scrollViewBottomConstant, info ? info->animationDuration : 0.0);
}

void BaseViewController::moveBottomConstraint(double constant, double duration) {
    auto constraint = scrollViewBottomConstraint.lock();
    if (!constraint)
        return;
    // The new constant is set first; apply and layout inside the animation block make the change
    // animate.
    constraint->setConstant(constant);
    auto view = viewIfLoaded();
    platform::View::animateWithDuration(duration > 0.0 ? duration : kDefaultKeyboardAnimationSeconds, [&] {
        constraint->apply();
        if (view)
            view->layoutIfNeeded();
    });
}
