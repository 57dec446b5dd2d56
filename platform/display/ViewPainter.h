#pragma once

#include "platform/ui/Geometry.h"

#include <functional>

typedef struct _cairo cairo_t;

namespace platform {

class PaintContext;
class View;

// Where a view stands in the frame being painted, and the outline of its background.
struct ViewPlacement {
    // In its superview's coordinates: its presentation frame unless its kind places it.
    Rect frame;
    // Traces the background's outline about a rectangle of its bounds with a corner radius; when
    // empty, the rounded rectangle of every view.
    std::function<void(cairo_t* cr, const Rect& rect, double radius)> outline;
    // Whether it floats on a soft shadow of its outline (a callout over the map).
    bool floats = false;
};

// What one kind of view adds to what the painter does for every view (background, corners,
// border, shadow, alpha, transform, subviews, clipping). Each part may be left out. The painter
// chooses one by the view's class through the table of `painterOf`.
struct ViewPainter {
    // Places the view where another view decides it stands now (markers and callouts on a map).
    void (*place)(const View& view, ViewPlacement& placement) = nullptr;
    // Draws what the view's class shows under its subviews; cr's user space is the view's bounds
    // at its scroll offset, clipped as the view clips.
    void (*paintContent)(PaintContext& context, cairo_t* cr, const View& view) = nullptr;
    // Draws over its subviews (a table's separators).
    void (*paintOverSubviews)(PaintContext& context, cairo_t* cr, const View& view) = nullptr;
    // Whether its subviews show dimmed now (a pressed button's title and image).
    bool (*dimsSubviews)(const View& view) = nullptr;
    // Whether it moves by the platform clock besides its view animations (a map's region).
    bool (*isMoving)(const View& view) = nullptr;
    // Painted even where its frame lies outside a clipping superview, as it stands elsewhere.
    bool standsOffItsFrame = false;
};

} // namespace platform
