/*
 * Keeps one application-wide overlay in a shared state that holds two colours, the current view
 * and its status text. show first dismisses any earlier overlay. It then builds a view the size of
 * the key window, or of the device screen when there is no key window, centres a large indicator
 * in it, adds a centred label below when a status is given, and hands the view to the window.
 * dismiss detaches and drops the view, and the getters read the same state. Colour changes reach
 * only overlays shown after them, because show copies the colours into the new views.
 */
#include "platform/kit/ProgressOverlay.h"

#include "platform/foundation/Device.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

struct OverlayState {
    Color background = Color::colorWithWhite(1.0, 0.8);
    Color foreground = Color::blackColor();
    std::shared_ptr<View> view;
    std::optional<std::string> status;
};

// A function-local static, built on first call, so every static method works on the same single
// state.
OverlayState& state() {
    static OverlayState s;
    return s;
}

constexpr double kIndicatorSize = 37.0;

} // namespace

Color ProgressOverlay::backgroundColor() {
    return state().background;
}

void ProgressOverlay::setBackgroundColor(const Color& color) {
    state().background = color;
}

Color ProgressOverlay::foregroundColor() {
    return state().foreground;
}

void ProgressOverlay::setForegroundColor(const Color& color) {
    state().foreground = color;
}

void ProgressOverlay::resetAppearance() {
    // A freshly built OverlayState carries the default colours; the current view and status are
    // left alone.
    const OverlayState defaults;
    state().background = defaults.background;
    state().foreground = defaults.foreground;
}

void ProgressOverlay::show(std::optional<std::string> status) {
    dismiss();
    auto& s = state();
    const auto window = Application::sharedApplication().keyWindow();
    const auto& device = Device::current();
    // With no key window the view is still built and kept, so isVisible returns true, but it is
    // attached to nothing.
    const Rect bounds =
        window ? window->bounds() : Rect(0.0, 0.0, device.screenWidth(), device.screenHeight());
    s.view = std::make_shared<View>(bounds);
    s.view->setBackgroundColor(s.background);
    s.view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    auto indicator = std::make_shared<ActivityIndicatorView>(Rect(bounds.midX() - kIndicatorSize / 2.0,
                                                                  bounds.midY() - kIndicatorSize / 2.0,
                                                                  kIndicatorSize, kIndicatorSize),
                                                             ActivityIndicatorViewStyle::WhiteLarge);
    indicator->setColor(s.foreground);
    indicator->startAnimating();
    s.view->addSubview(indicator);
    if (status) {
        auto label =
            std::make_shared<Label>(Rect(0.0, indicator->frame().maxY() + 8.0, bounds.width(), 24.0));
        label->setText(*status);
        label->setTextColor(s.foreground);
        label->setTextAlignment(TextAlignment::Center);
        s.view->addSubview(label);
    }
    s.status = std::move(status);
    if (window)
        window->addOverlayView(s.view);
}

void ProgressOverlay::dismiss() {
    auto& s = state();
    // Both fields are cleared even when there was no view, so a second dismiss does nothing.
    if (s.view)
        s.view->removeFromSuperview();
    s.view.reset();
    s.status.reset();
}

bool ProgressOverlay::isVisible() {
    return state().view != nullptr;
}

std::optional<std::string> ProgressOverlay::status() {
    return state().status;
}

std::shared_ptr<View> ProgressOverlay::view() {
    return state().view;
}

} // namespace platform
