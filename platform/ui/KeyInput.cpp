#include "platform/ui/KeyInput.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

namespace {

// Views that can be seen and touched, in tree order (later ones lie above earlier ones).
void forEachShownView(const std::shared_ptr<View>& view,
                      const std::function<void(const std::shared_ptr<View>&)>& visit) {
    if (view->isHidden() || view->alpha() <= 0.0)
        return;
    visit(view);
    for (const auto& subview : view->subviews())
        forEachShownView(subview, visit);
}

std::shared_ptr<TextField> focusedField(Window& window) {
    return std::dynamic_pointer_cast<TextField>(window.firstResponder());
}

bool moveFocus(Window& window, bool forward) {
    std::vector<std::shared_ptr<TextField>> fields;
    for (const auto& subview : window.subviews())
        forEachShownView(subview, [&](const std::shared_ptr<View>& view) {
            if (auto field = std::dynamic_pointer_cast<TextField>(view);
                field && field->canBecomeFirstResponder())
                fields.push_back(field);
        });
    if (fields.empty())
        return false;
    const auto current = std::find(fields.begin(), fields.end(), focusedField(window));
    size_t next = 0;
    if (current != fields.end()) {
        const size_t at = size_t(current - fields.begin());
        next = forward ? (at + 1) % fields.size() : (at + fields.size() - 1) % fields.size();
    } else if (!forward) {
        next = fields.size() - 1;
    }
    return fields[next]->becomeFirstResponder();
}

// Where the top navigation bar has the button that leaves its screen: the bar's own back button, a
// single left item that a pushed screen shows in its place (a back button of the screen's own
// making), or a Cancel item on the left, as a sheet closes.
std::optional<Point> backButtonPoint(const NavigationBar& bar) {
    std::optional<Rect> frame = bar.backButtonFrame();
    auto top = bar.topItem();
    if (!frame && top && top->leftBarButtonItems().size() == 1) {
        const auto& item = top->leftBarButtonItems().front();
        const bool back = bar.backItem() && !top->hidesBackButton();
        if (back || item->systemItem() == BarButtonSystemItem::Cancel)
            frame = bar.frameForItem(item);
    }
    if (!frame)
        return std::nullopt;
    return bar.convertPointToView({frame->midX(), frame->midY()}, nullptr);
}

bool tapBackButton(Window& window) {
    std::shared_ptr<NavigationBar> bar;
    std::optional<Point> point;
    for (const auto& subview : window.subviews())
        forEachShownView(subview, [&](const std::shared_ptr<View>& view) {
            auto candidate = std::dynamic_pointer_cast<NavigationBar>(view);
            if (!candidate)
                return;
            if (auto at = backButtonPoint(*candidate)) {
                bar = candidate;
                point = at;
            }
        });
    if (!bar)
        return false;
    // Only when the button is what a touch there reaches: an alert or sheet above it keeps it.
    auto hit = window.hitTest(*point);
    if (!hit || !(hit == bar || hit->isDescendantOfView(bar.get())))
        return false;
    return window.sendTap(*point);
}

} // namespace

bool sendText(Window& window, const std::string& text) {
    // An alert is modal: the field below it takes no typing until it is answered.
    if (auto alert = AlertView::visibleAlert();
        alert && alert->view() && alert->view()->window().get() == &window)
        return false;
    auto field = focusedField(window);
    return field && !text.empty() && field->insertText(text);
}

bool sendKey(Window& window, Key key) {
    const auto& subviews = window.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        const auto& view = *it;
        if (!window.isOverlayView(view.get()) || view->isHidden() || view->alpha() <= 0.0)
            continue;
        if (view->pressKey(key))
            return true;
    }
    if (auto top = window.topPresentedViewController(); top && top->pressKey(key))
        return true;
    switch (key) {
    case Key::Backspace:
        if (auto field = focusedField(window))
            return field->deleteBackward();
        return false;
    case Key::Return:
        if (auto field = focusedField(window)) {
            field->pressReturn();
            return true;
        }
        return false;
    case Key::Tab:
        return moveFocus(window, true);
    case Key::BackTab:
        return moveFocus(window, false);
    case Key::Escape:
        return tapBackButton(window);
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right:
        return false;
    }
    return false;
}

} // namespace platform
