/*
 * Gives the painters shared cairo building blocks. The path helpers add to the current path of the
 * passed context, so a caller sets a colour, builds a path, and then fills, strokes or clips it.
 * The tint lookup and the template rule together decide whether an image shows its own colours or
 * is painted as a mask in the tint it inherits.
 */
#include "platform/display/PaintTools.h"

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <cairo.h>

#include <algorithm>

namespace platform::paint {

// The colour's own alpha is multiplied by alpha, so a colour at 0.5 painted with alpha 0.5 ends up
// at 0.25.
void setColor(cairo_t* cr, const Color& color, double alpha) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

void roundedRect(cairo_t* cr, const Rect& r, double radius) {
    // The radius is capped at half the shorter side so opposite arcs never overlap: a 40 by 10
    // rect asked for radius 8 gets radius 5.
    radius = std::min({radius, r.width() / 2.0, r.height() / 2.0});
    // A zero or negative radius, or a rect with no width or height, gives a plain rectangle.
    if (radius <= 0.0) {
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -kPi / 2.0, 0.0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0.0, kPi / 2.0);
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, kPi / 2.0, kPi);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, kPi, 3.0 * kPi / 2.0);
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, const Rect& r, const Color& color) {
    setColor(cr, color);
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_fill(cr);
}

Color tintOf(const View& view) {
    // With no tint anywhere in the superview chain, the system tint is used.
    for (const View* v = &view; v; v = v->superview().get())
        if (v->tintColor())
            return *v->tintColor();
    return kSystemTint;
}

bool takesTint(const Image& image, bool inBar) {
    switch (image.renderingMode()) {
    case ImageRenderingMode::AlwaysTemplate:
        return true;
    case ImageRenderingMode::AlwaysOriginal:
        return false;
    default:
        return inBar;
    }
}

} // namespace platform::paint
