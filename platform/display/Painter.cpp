#include "platform/display/Painter.h"

#include "platform/display/Bitmap.h"
#include "platform/display/MapTileLayer.h"
#include "platform/display/PaintTools.h"
#include "platform/display/TextEngine.h"
#include "platform/display/ViewPainters.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace platform {

namespace {

using namespace paint;

// How much of a pressed button's title and image shows when it has no highlighted look.
constexpr double kHighlightedContentAlpha = 0.3;
// The soft shadow a floating view (a callout) casts.
constexpr double kFloatShadowBlur = 4.0;
constexpr double kFloatShadowOpacity = 0.35;
constexpr int kFloatShadowSteps = 4;

std::vector<std::shared_ptr<View>> inDrawingOrder(const std::vector<std::shared_ptr<View>>& subviews) {
    std::vector<std::shared_ptr<View>> ordered = subviews;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a->layer().zPosition() < b->layer().zPosition();
    });
    return ordered;
}

bool intersects(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::string clockText() {
    const std::time_t seconds = std::time_t(Clock::current().wallTime());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

void clearMarks(View& view) {
    view.clearNeedsDisplay();
    for (const auto& sub : view.subviews())
        clearMarks(*sub);
}

} // namespace

Painter::Painter() = default;
Painter::~Painter() = default;

bool Painter::isLoadingTiles() const {
    return m_context.tiles().isLoading();
}

std::shared_ptr<Bitmap> Painter::paintWindow(Window& window, const PaintOptions& options) {
    const double scale = options.scale > 0.0 ? options.scale : Device::current().screenScale();
    auto bitmap = std::make_shared<Bitmap>(window.bounds().size, scale);
    paintWindow(window, *bitmap, options);
    return bitmap;
}

void Painter::paintWindow(Window& window, Bitmap& into, const PaintOptions& options) {
    window.layoutIfNeeded();
    const double scale = into.scale();
    m_context.setScale(scale);
    cairo_t* cr = cairo_create(into.surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, options.backdrop);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_scale(cr, scale, scale);
    // The window is painted at the bitmap's origin, wherever its frame stands on the screen.
    const Rect frame = window.frame();
    cairo_translate(cr, -frame.minX(), -frame.minY());
    m_context.tiles().beginFrame();
    paintView(cr, window);
    m_context.tiles().endFrame();
    cairo_identity_matrix(cr);
    cairo_scale(cr, scale, scale);
    if (options.statusBar)
        paintStatusBar(cr, window, into.size().width);
    cairo_destroy(cr);
    cairo_surface_flush(into.surface());
    m_context.overlays().endFrame();
    clearMarks(window);
    window.didDisplay();
}

void Painter::paintView(cairo_t* cr, const View& view) {
    if (view.isHidden())
        return;
    const double alpha = std::clamp(view.presentationAlpha(), 0.0, 1.0);
    if (alpha <= 0.002)
        return;
    const ViewPainter& kind = painterOf(view);
    ViewPlacement placement;
    placement.frame = view.presentationFrame();
    if (kind.place)
        kind.place(view, placement);
    const Rect frame = placement.frame;
    const auto outline = [&](const Rect& r, double radius) {
        if (placement.outline)
            placement.outline(cr, r, radius);
        else
            roundedRect(cr, r, radius);
    };

    cairo_save(cr);
    cairo_translate(cr, frame.minX(), frame.minY());
    const AffineTransform transform = view.presentationTransform();
    if (!transform.isIdentity()) {
        cairo_translate(cr, frame.width() / 2.0, frame.height() / 2.0);
        cairo_matrix_t m;
        cairo_matrix_init(&m, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
        cairo_transform(cr, &m);
        cairo_translate(cr, -frame.width() / 2.0, -frame.height() / 2.0);
    }
    // The scroll offset where it stands now, also while it settles.
    Rect b = view.bounds();
    b.origin = view.presentationBounds().origin;
    cairo_translate(cr, -b.minX(), -b.minY());
    const Layer& layer = view.layer();
    const double radius = layer.cornerRadius();

    if (layer.shadowOpacity() > 0.0) {
        // A soft shadow: the shape grown in steps, each step fainter.
        const Rect shape = layer.shadowPath() ? layer.shadowPath()->offsetBy(b.minX(), b.minY()) : b;
        const Size offset = layer.shadowOffset();
        const double blur = std::max(0.0, layer.shadowRadius());
        const int steps = std::clamp(int(std::ceil(blur)), 1, 6);
        for (int i = steps; i >= 1; --i) {
            const double grow = blur * double(i) / double(steps);
            setColor(cr, layer.shadowColor(), alpha * layer.shadowOpacity() / double(steps + 1));
            roundedRect(cr, shape.offsetBy(offset.width, offset.height).insetBy(-grow, -grow), radius + grow);
            cairo_fill(cr);
        }
    }

    if (placement.floats) {
        for (int i = kFloatShadowSteps; i >= 1; --i) {
            const double grow = kFloatShadowBlur * double(i) / double(kFloatShadowSteps);
            setColor(cr, Color::blackColor(), alpha * kFloatShadowOpacity / double(kFloatShadowSteps + 1));
            outline(b.offsetBy(0.0, 1.0).insetBy(-grow, -grow), radius + grow);
            cairo_fill(cr);
        }
    }

    const bool group = alpha < 1.0;
    if (group)
        cairo_push_group(cr);

    if (const auto& background = view.backgroundColor()) {
        setColor(cr, *background);
        outline(b, radius);
        cairo_fill(cr);
    }
    cairo_save(cr);
    if (view.clipsToBounds() || layer.masksToBounds()) {
        roundedRect(cr, b, radius);
        cairo_clip(cr);
    }
    if (kind.paintContent)
        kind.paintContent(m_context, cr, view);
    const bool dimmed = kind.dimsSubviews && kind.dimsSubviews(view);
    if (dimmed)
        cairo_push_group(cr);
    paintSubviews(cr, view);
    if (dimmed) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, kHighlightedContentAlpha);
    }
    if (kind.paintOverSubviews)
        kind.paintOverSubviews(m_context, cr, view);
    cairo_restore(cr);

    if (layer.borderWidth() > 0.0) {
        const double w = layer.borderWidth();
        setColor(cr, layer.borderColor());
        cairo_set_line_width(cr, w);
        roundedRect(cr, b.insetBy(w / 2.0, w / 2.0), std::max(0.0, radius - w / 2.0));
        cairo_stroke(cr);
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Painter::paintSubviews(cairo_t* cr, const View& view) {
    const auto& subviews = view.subviews();
    if (subviews.empty())
        return;
    // Views that lie wholly outside a clipping view show nothing; rows and markers often do.
    const bool clips = view.clipsToBounds() || view.layer().masksToBounds();
    Rect visible = view.bounds();
    visible.origin = view.presentationBounds().origin;
    for (const auto& sub : inDrawingOrder(subviews)) {
        if (clips && sub->presentationTransform().isIdentity() && sub->layer().shadowOpacity() <= 0.0 &&
            !painterOf(*sub).standsOffItsFrame && !intersects(sub->presentationFrame(), visible))
            continue;
        paintView(cr, *sub);
    }
}

void Painter::paintStatusBar(cairo_t* cr, const Window& window, double width) {
    (void)window;
    const bool light = Application::sharedApplication().statusBarStyle() == StatusBarStyle::LightContent;
    const Color color = light ? Color::whiteColor() : Color::blackColor();
    TextStyle style;
    style.font = Font::boldSystemFontOfSize(12.0);
    style.alignment = TextAlignment::Center;
    TextEngine::shared().paint(cr, clockText(), style, {0.0, 0.0, width, kStatusBarHeight}, color);
    // Signal dots at the left, the battery at the right.
    setColor(cr, color);
    for (int i = 0; i < 5; ++i) {
        cairo_arc(cr, 8.0 + i * 7.0, kStatusBarHeight / 2.0, 2.75, 0.0, 2.0 * kPi);
        cairo_fill(cr);
    }
    const Rect battery{width - 32.0, 6.0, 22.0, 9.0};
    cairo_set_line_width(cr, 1.0);
    roundedRect(cr, battery.insetBy(0.5, 0.5), 2.0);
    cairo_stroke(cr);
    cairo_rectangle(cr, battery.minX() + 2.0, battery.minY() + 2.0, battery.width() - 4.0,
                    battery.height() - 4.0);
    cairo_rectangle(cr, battery.maxX() + 0.5, battery.midY() - 2.0, 1.5, 4.0);
    cairo_fill(cr);
}

namespace {

Rect intersection(const Rect& a, const Rect& b) {
    const double x = std::max(a.minX(), b.minX());
    const double y = std::max(a.minY(), b.minY());
    return {x, y, std::max(0.0, std::min(a.maxX(), b.maxX()) - x),
            std::max(0.0, std::min(a.maxY(), b.maxY()) - y)};
}

// Only what can be seen counts: a view that lies wholly outside the part of its superview that
// shows (a page of a swipe container off to the side, a map on it moving to a new position) is
// painted by no frame, so it keeps no frames coming. `visible` is in the view's coordinates; a
// view that does not clip may draw its subviews outside its frame, so it counts as shown.
bool isAnimatingWithin(const View& view, const Rect& visible, bool shown) {
    if (view.isHidden())
        return false;
    if (shown && view.hasRunningAnimations())
        return true;
    if (const ViewPainter& kind = painterOf(view); shown && kind.isMoving && kind.isMoving(view))
        return true;
    const Rect inner = view.clipsToBounds() ? intersection(visible, view.bounds()) : visible;
    if (inner.isEmpty())
        return false;
    for (const auto& sub : view.subviews()) {
        // Where it stands now or where it goes: a view sliding in counts from its first frame.
        const Rect now = sub->presentationFrame();
        const bool subShown = intersects(now, inner) || intersects(sub->frame(), inner) ||
                              (!sub->clipsToBounds() && !sub->subviews().empty());
        if (!subShown)
            continue;
        const Point origin = sub->bounds().origin;
        if (isAnimatingWithin(*sub, inner.offsetBy(origin.x - now.minX(), origin.y - now.minY()), subShown))
            return true;
    }
    return false;
}

} // namespace

bool isAnimating(const View& root) {
    return isAnimatingWithin(root, root.bounds(), true);
}

} // namespace platform
