#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// Where the app's window and its widget's stand on the desktop, in the screen's pixels. Each
// program places only its own window, so both work this out from the same sizes: the widget at
// the top of the screen, where the notification centre shows it, and the app below it or beside
// it, so that neither covers the other while the widget is at its full height. Where the screen
// has no room for that, the app stays whole in the middle and the widget at the top stands over
// part of it (`apart` is false).
struct WindowArrangement {
    // Each window at the scale that fits it on the screen (never above one pixel per point).
    Rect app;
    Rect widget;
    bool apart = false;

    // The screen's usable part in pixels; the app's size, and the widget's at its full height, in
    // points.
    static WindowArrangement arrange(const Rect& screen, Size appPoints, Size widgetPoints);
    // The scale at which a window of that many points fits the screen.
    static double fittingScale(const Rect& screen, Size points);
};

} // namespace platform
