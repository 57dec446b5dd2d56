#pragma once

#include "platform/display/PaintContext.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <memory>

typedef struct _cairo cairo_t;

namespace platform {

class Bitmap;
class View;
class Window;

// What a painted frame shows besides the window's views.
struct PaintOptions {
    // The pixels' scale; 0 takes the device's screen scale.
    double scale = 0.0;
    // Shown where the window has no background of its own: the screen's black for an app, the
    // notification centre's dark backdrop for a widget.
    Color backdrop = Color::blackColor();
    // The status bar over the top 20 points, in the style the screen on top asks for.
    bool statusBar = true;
};

// Paints a window's view tree into a bitmap: each view by its presentation frame, alpha and
// transform (so animations show as the platform clock has them), with its background, corners,
// border and shadow, and the content that its kind draws (texts, images, fields, bars, tables,
// web pages, maps) by the painter of that kind (`painterOf`). It walks the tree, clips and clears
// what changed in one place. It only reads the tree. Main thread, as the views are.
class Painter {
public:
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Lays out what needs it and paints the window at its size into a new bitmap.
    std::shared_ptr<Bitmap> paintWindow(Window& window, const PaintOptions& options = {});
    // The same into a bitmap that a front end keeps (of the window's size at the scale).
    void paintWindow(Window& window, Bitmap& into, const PaintOptions& options = {});
    // Paints the view and its subtree; cr's user space is the view's superview's coordinates in
    // points.
    void paintView(cairo_t* cr, const View& view);
    // Whether map tiles that painted maps asked for are still on their way.
    bool isLoadingTiles() const;

private:
    void paintSubviews(cairo_t* cr, const View& view);
    void paintStatusBar(cairo_t* cr, const Window& window, double width);

    PaintContext m_context;
};

// Whether anything in the tree moves by the platform clock now (view animations, map regions):
// a front end paints frames while it does and waits for it to end before a snapshot.
bool isAnimating(const View& root);

} // namespace platform
