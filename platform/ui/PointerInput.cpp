/*
 * Turns mouse presses, moves, releases and wheel steps into touch effects on one window. A press
 * records its start point and highlights the control under it. The first move past kTapSlop hands
 * the drag to a pan recognizer or a scroll view, and later moves feed that target. Velocity is
 * measured only for pan drags. The release ends whichever target took the touch, or sends a tap.
 * State lives in members between calls, and each press cancels whatever the last press left.
 */
#include "platform/ui/PointerInput.h"

#include "platform/foundation/Clock.h"
#include "platform/ui/Control.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A release this long after the last move is a finger that came to rest: no fling.
constexpr double kRestingTime = 0.1;

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The control that a touch at the view would work, as a tap would find it: bars handle their own
// items and fields take the focus instead, so neither lights up.
std::shared_ptr<Control> pressableControl(const std::shared_ptr<View>& hit) {
    // Walks up from the hit view, and the first bar or control found decides. So a control inside
    // a bar never lights, and neither does a disabled control or a text field.
    for (auto v = hit; v; v = v->superview()) {
        if (std::dynamic_pointer_cast<NavigationBar>(v) || std::dynamic_pointer_cast<Toolbar>(v))
            return nullptr;
        if (auto control = std::dynamic_pointer_cast<Control>(v)) {
            if (!control->isEnabled() || std::dynamic_pointer_cast<TextField>(control))
                return nullptr;
            return control;
        }
    }
    return nullptr;
}

bool isInside(const Control& control, Point windowPoint) {
    // The window point is converted into the control's own space before the bounds test.
    return control.bounds().contains(control.convertPointFromView(windowPoint, nullptr));
}

// Tables and web views scroll their content; each keeps its offset within its content.
bool isScrollable(const View& view) {
    return dynamic_cast<const TableView*>(&view) || dynamic_cast<const WebView*>(&view);
}

void scrollTo(View& view, Point offset) {
    // Only the vertical offset changes; the horizontal offset is kept.
    if (auto* table = dynamic_cast<TableView*>(&view))
        table->setContentOffset({table->contentOffset().x, offset.y});
    else if (auto* web = dynamic_cast<WebView*>(&view))
        web->setContentOffset({web->contentOffset().x, offset.y});
}

std::shared_ptr<View> scrollableUnder(Window& window, Point point) {
    for (auto v = window.hitTest(point); v; v = v->superview())
        if (isScrollable(*v))
            return v;
    return nullptr;
}

} // namespace

void PointerInput::press(Window& window, Point point) {
    // Cancelling first ends any pan or highlight left by a press that never got its release.
    cancel();
    m_pressed = true;
    m_dragging = false;
    m_start = point;
    m_pointer = point;
    m_last = point;
    m_lastTime = Clock::current().now();
    m_velocity = {};
    if (auto control = pressableControl(window.hitTest(point))) {
        control->setHighlighted(true);
        m_control = control;
    }
}

void PointerInput::move(Window& window, Point point) {
    if (!m_pressed)
        return;
    // Worked out before m_pointer updates: a move to the same point can still start a drag, but it
    // sends no Changed.
    const bool moved = point.x != m_pointer.x || point.y != m_pointer.y;
    m_pointer = point;
    // Passing 8 points from the start decides the owner once. A pan that began has already
    // received this point, so the method returns.
    if (!m_dragging && distance(m_start, point) > kTapSlop) {
        beginDrag(window, point);
        if (!m_pan.expired())
            return;
    }
    if (auto pan = m_pan.lock()) {
        if (!moved)
            return;
        track(point);
        pan->m_location = point;
        pan->m_velocity = m_velocity;
        pan->setState(GestureRecognizerState::Changed);
        return;
    }
    if (auto scrolled = m_scrolled.lock()) {
        // The content follows the finger: from a start offset of y 100, a drag down 30 points sets
        // y 70.
        scrollTo(*scrolled, {m_scrollStartOffset.x, m_scrollStartOffset.y - (point.y - m_start.y)});
        return;
    }
    // A press held on a control lights it only while the pointer is on it.
    if (auto control = m_control.lock())
        control->setHighlighted(isInside(*control, point));
}

void PointerInput::beginDrag(Window& window, Point point) {
    m_dragging = true;
    auto hit = window.hitTest(m_start);
    // Searches outward from the view under the start point, so the deepest pan whose shouldBegin
    // agrees wins. Locations are set first because that handler may read them.
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            auto pan = std::dynamic_pointer_cast<PanGestureRecognizer>(recognizer);
            if (!pan)
                continue;
            pan->m_reference = m_start;
            pan->m_location = point;
            pan->m_velocity = {};
            if (!pan->shouldBegin())
                continue;
            // The pan takes the touch: the control under it no longer acts.
            unhighlight();
            m_pan = pan;
            track(point);
            pan->m_velocity = m_velocity;
            pan->setState(GestureRecognizerState::Began);
            return;
        }
    }
    // With no pan, the innermost table or web view scrolls. With neither, the highlight stays and
    // keeps following the pointer.
    if (auto scrolled = scrollableUnder(window, m_start)) {
        unhighlight();
        m_scrolled = scrolled;
        m_scrollStartOffset = scrolled->bounds().origin;
    }
}

void PointerInput::track(Point point) {
    const double now = Clock::current().now();
    const double elapsed = now - m_lastTime;
    // Velocity is the last step divided by its time: 12 points in 0.04 s gives 300 points per
    // second. A zero interval keeps the previous velocity.
    if (elapsed > 0.0)
        m_velocity = {(point.x - m_last.x) / elapsed, (point.y - m_last.y) / elapsed};
    m_last = point;
    m_lastTime = now;
}

void PointerInput::release(Window& window, Point point) {
    if (!m_pressed)
        return;
    // The release point goes through move first, so it can still start a drag or send a last
    // Changed.
    move(window, point);
    m_pressed = false;
    if (auto pan = m_pan.lock()) {
        m_pan.reset();
        // More than 0.1 s since the last tracked move means the finger had stopped, so the pan
        // ends with zero velocity.
        if (Clock::current().now() - m_lastTime > kRestingTime)
            m_velocity = {};
        pan->m_location = point;
        pan->m_velocity = m_velocity;
        pan->setState(GestureRecognizerState::Ended);
        return;
    }
    if (m_scrolled.lock()) {
        m_scrolled.reset();
        return;
    }
    auto control = m_control.lock();
    unhighlight();
    if (control) {
        if (isInside(*control, point))
            window.sendTap(m_dragging ? point : m_start);
        return;
    }
    // A drag that no pan, scroll view or control took ends without a tap.
    if (!m_dragging)
        window.sendTap(m_start);
}

void PointerInput::cancel() {
    m_pressed = false;
    m_scrolled.reset();
    unhighlight();
    if (auto pan = m_pan.lock()) {
        m_pan.reset();
        pan->setState(GestureRecognizerState::Cancelled);
    }
}

void PointerInput::unhighlight() {
    if (auto control = m_control.lock())
        control->setHighlighted(false);
    m_control.reset();
}

void PointerInput::wheel(Window& window, Point point, Point steps) {
    if (m_pressed)
        return;
    // A date picker may take the steps. A map always ends the walk and zooms by 1.25 to the power
    // of the steps, but only when there are vertical steps: 2 steps give 1.5625 and -1 step gives
    // 0.8.
    for (auto v = window.hitTest(point); v; v = v->superview()) {
        if (auto picker = std::dynamic_pointer_cast<DatePicker>(v)) {
            if (picker->scrollWheel(point, steps.y))
                return;
        }
        if (auto map = std::dynamic_pointer_cast<MapView>(v)) {
            if (steps.y != 0.0)
                map->zoomBy(std::pow(kWheelZoom, steps.y), map->convertPointFromView(point, nullptr));
            return;
        }
    }
    // Scrolling to the right or away from the user drags the content left or down.
    const Point translation{-steps.x * kWheelStep, steps.y * kWheelStep};
    // Steps of (1, 2) give a translation of (-40, 80). If the window does not take it as a pan,
    // the scroll view's offset y drops by 80.
    if (window.sendPan(point, translation))
        return;
    if (auto scrolled = scrollableUnder(window, point))
        scrollTo(*scrolled, {scrolled->bounds().minX(), scrolled->bounds().minY() - translation.y});
}

} // namespace platform
