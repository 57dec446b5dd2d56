#pragma once

#include "platform/display/Painter.h"
#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {

class Bitmap;
class Window;

// A window of the desktop's window system that shows a platform window as the painter draws it
// and feeds it the user's mouse and keys: the mouse works the views as a finger (taps, live drags,
// the wheel; see PointerInput); typed text, backspace, return, tab and escape go through the key
// routing. It paints only when the window turned dirty or while something animates, and waits for
// the window system without a polling interval. Closing it hides it at once and terminates the
// application. Main thread.
class DesktopWindow {
public:
    // Where the window opens: as the app's or the widget's window of the pair that
    // WindowArrangement keeps apart, from the app's size and the widget's at its full height, in
    // points. Without a widget's size, in the middle of the screen. The app's window says once in
    // the log when the screen has no room to keep the two apart.
    struct Placement {
        enum class Role { App, Widget };
        Role role = Role::App;
        Size app;
        Size widget;
    };

    // Whether a window system can be reached (an X display is named).
    static bool isDisplayAvailable();
    // Opens the desktop window for the platform window; nothing when the window system refuses.
    static std::unique_ptr<DesktopWindow> open(const std::shared_ptr<Window>& window,
                                               const std::string& title, PaintOptions options,
                                               Placement placement);
    static std::unique_ptr<DesktopWindow> open(const std::shared_ptr<Window>& window,
                                               const std::string& title, PaintOptions options = {});
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // What the window system tells of the window besides the user's input: shown (mapped,
    // restored) or hidden (unmapped, minimised), the keyboard focus, the pointer crossing its edge.
    enum class Event { Shown, Hidden, FocusGained, FocusLost, PointerEntered, PointerLeft };
    void setEventHandler(std::function<void(Event)> handler);

    // Brings the window in front of the others with the keyboard focus, restored when minimised.
    // Without a window manager nobody else would give it the focus, so it takes it itself.
    void raise();

private:
    struct Impl;
    explicit DesktopWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
