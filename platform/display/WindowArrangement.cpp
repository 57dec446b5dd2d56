/*
 * Works out where the app window and the widget window stand on screen. `fitted` turns a size in
 * points into whole pixels at the scale `fittingScale` gives. `arrange` tries three layouts in
 * order: the widget stacked over the app, then the two side by side, then the app centred with the
 * widget overlapping it. Only the first two set `apart`.
 */
#include "platform/display/WindowArrangement.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

Size fitted(const Rect& screen, Size points) {
    const double scale = WindowArrangement::fittingScale(screen, points);
    // Rounds to whole pixels: 400×1000 points at 0.8 gives 320×800.
    return {std::round(std::max(1.0, points.width) * scale),
            std::round(std::max(1.0, points.height) * scale)};
}

} // namespace

double WindowArrangement::fittingScale(const Rect& screen, Size points) {
    // Sizes below one point count as one, which keeps the division below finite.
    const double width = std::max(1.0, points.width);
    const double height = std::max(1.0, points.height);
    if (screen.width() <= 0.0 || screen.height() <= 0.0)
        return 1.0;
    // Only shrinks. For a 1280×800 screen and 400×1000 points the scale is min(1, 3.2, 0.8) = 0.8.
    return std::min({1.0, screen.width() / width, screen.height() / height});
}

WindowArrangement WindowArrangement::arrange(const Rect& screen, Size appPoints, Size widgetPoints) {
    const Size app = fitted(screen, appPoints);
    const Size widget = fitted(screen, widgetPoints);
    const auto centred = [&](double width) {
        // Floored so windows stand on whole pixels.
        return std::floor(screen.minX() + (screen.width() - width) / 2.0);
    };
    WindowArrangement arrangement;
    // Stacked when the heights fit: with a screen 1080 high, a widget 300 high and an app 700
    // high, the app stands at the top plus 300.
    if (widget.height + app.height <= screen.height()) {
        // One above the other, as the notification centre comes down over the app.
        arrangement.widget = {{centred(widget.width), screen.minY()}, widget};
        arrangement.app = {{centred(app.width), screen.minY() + widget.height}, app};
        arrangement.apart = true;
    } else if (widget.width + app.width <= screen.width()) {
        // Side by side, the pair in the middle; the app in the middle of the screen's height.
        const double left = centred(widget.width + app.width);
        arrangement.widget = {{left, screen.minY()}, widget};
        arrangement.app = {
            {left + widget.width, std::floor(screen.minY() + (screen.height() - app.height) / 2.0)}, app};
        arrangement.apart = true;
    } else {
        // Neither layout fits, so the widget covers the top of the app and `apart` stays false.
        arrangement.widget = {{centred(widget.width), screen.minY()}, widget};
        arrangement.app = {
            {centred(app.width), std::floor(screen.minY() + (screen.height() - app.height) / 2.0)}, app};
    }
    return arrangement;
}

} // namespace platform
