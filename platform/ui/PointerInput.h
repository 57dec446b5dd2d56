#pragma once

#include "platform/ui/Geometry.h"

#include <memory>

namespace platform {

class Control;
class PanGestureRecognizer;
class View;
class Window;

// A mouse on a window's view tree, as one finger: the press highlights the control under it
// while the pointer stays on it; a move past a few points makes it a drag, which the deepest pan
// recogniser that may begin follows live (began, changed, ended), or else the table or web view
// under it scrolls with it. A release that did not drag taps; a release on the pressed control,
// dragged or not, is its touch-up-inside. The wheel turns a date picker's column, zooms a map around
// the pointer, or pans, or scrolls a table or web view. Main thread.
class PointerInput {
public:
    // A press that moves less than this (in points) before its release is a tap.
    static constexpr double kTapSlop = 8.0;
    // How far one step of the wheel scrolls.
    static constexpr double kWheelStep = 40.0;
    // How much one step of the wheel zooms a map.
    static constexpr double kWheelZoom = 1.25;

    void press(Window& window, Point point);
    void move(Window& window, Point point);
    void release(Window& window, Point point);
    // The press ends without a tap (the window lost the pointer); a running pan is cancelled.
    void cancel();
    // Wheel steps (positive y away from the user, positive x to the right) at the pointer.
    void wheel(Window& window, Point point, Point steps);

    bool isPressed() const { return m_pressed; }

private:
    void beginDrag(Window& window, Point point);
    void track(Point point);
    void unhighlight();

    bool m_pressed = false;
    bool m_dragging = false;
    Point m_start;
    Point m_pointer;
    Point m_last;
    double m_lastTime = 0.0;
    Point m_velocity;
    std::weak_ptr<Control> m_control;
    std::weak_ptr<PanGestureRecognizer> m_pan;
    std::weak_ptr<View> m_scrolled;
    Point m_scrollStartOffset;
};

} // namespace platform
