/*
 * Paints a window's view tree into a bitmap with cairo. paintWindow clears the bitmap to the
 * backdrop, scales to points and walks the tree through paintView. For each view, paintView
 * applies its presentation frame, transform and scroll offset, its shadow, opacity group,
 * background, clip and border, around paintContent, paintSubviews and paintOverlayContent. Maps
 * draw through the tile layer and the overlays, whose per-frame calls bracket each paint, and web
 * pages are parsed once for each view and HTML string. After a paint the redraw marks are cleared,
 * and isAnimating tells whether any visible view still needs more frames.
 */
#include "platform/display/Painter.h"

#include "platform/display/Bitmap.h"
#include "platform/display/DatePickerPainter.h"
#include "platform/display/MapTileLayer.h"
#include "platform/display/TextEngine.h"
#include "platform/display/WebPage.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CalloutView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/MapView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The platform's own looks where a view sets none.
const Color kSystemTint = Color::colorWithRed(0.0, 0.478, 1.0, 1.0);
const Color kBarBackground = Color::colorWithWhite(0.97, 1.0);
const Color kHairline = Color::colorWithWhite(0.0, 0.3);
// How much of a pressed button's title and image shows when it has no highlighted look.
constexpr double kHighlightedContentAlpha = 0.3;
const Color kSeparator = Color::colorWithRed(0.78, 0.78, 0.8, 1.0);
const Color kPlaceholder = Color::colorWithWhite(0.7, 1.0);
const Color kFieldBorder = Color::colorWithWhite(0.8, 1.0);
constexpr double kFieldCornerRadius = 5.0;
const Color kUnselectedItem = Color::colorWithWhite(0.57, 1.0);
const Color kSelectedCell = Color::colorWithWhite(0.85, 1.0);
const Color kStandardGround = Color::colorWithRed(0.94, 0.93, 0.89, 1.0);
const Color kStandardGraticule = Color::colorWithWhite(1.0, 0.9);
const Color kSatelliteGround = Color::colorWithRed(0.23, 0.31, 0.22, 1.0);
const Color kSatelliteGraticule = Color::colorWithWhite(1.0, 0.25);
const Color kPinColor = Color::colorWithRed(0.86, 0.16, 0.14, 1.0);
const Color kWebText = Color::colorWithWhite(0.13, 1.0);
// A callout's shadow is kCalloutShadowSteps rings that grow out to kCalloutShadowBlur points, each
// at kCalloutShadowOpacity divided by steps + 1.
constexpr double kCalloutShadowBlur = 4.0;
constexpr double kCalloutShadowOpacity = 0.35;
constexpr int kCalloutShadowSteps = 4;
// The strip paintStatusBar draws into. A navigation bar whose top sits at this height stretches
// its backdrop up over it.
constexpr double kStatusBarHeight = 20.0;
// The left inset of the row separators drawn by paintOverlayContent.
constexpr double kSeparatorInset = 15.0;
constexpr double kBarItemFontSize = 17.0;
constexpr double kTabTitleFontSize = 10.0;

// The colour's own alpha is scaled by alpha: a 0.5-alpha colour at alpha 0.5 paints at 0.25.
void setColor(cairo_t* cr, const Color& color, double alpha = 1.0) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha * alpha);
}

// Adds one closed sub-path and leaves filling, stroking or clipping to the caller. The arcs run
// clockwise from the top-right corner, and cairo joins them with the straight edges.
void roundedRect(cairo_t* cr, const Rect& r, double radius) {
    radius = std::min({radius, r.width() / 2.0, r.height() / 2.0});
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

// A callout's box with its pointer under the bottom edge, its tip at x, the marker's middle.
void calloutShape(cairo_t* cr, const Rect& r, double radius, double x) {
    // The half base equals the pointer's height, so the two sides meet at a right angle at the
    // tip.
    constexpr double kHalfBase = CalloutView::kPointerHeight;
    radius = std::min({radius, r.width() / 2.0, r.height() / 2.0});
    // The tip stays between the bottom corner arcs, and the base centre is clamped further so the
    // whole base lies on the straight edge. With minX 0, maxX 100, radius 8, pointer height 10 and
    // x 3, the tip is at 8 and the base centre at 18.
    const double tipX = std::clamp(x, r.minX() + radius, r.maxX() - radius);
    const double baseX = std::clamp(tipX, r.minX() + radius + kHalfBase, r.maxX() - radius - kHalfBase);
    cairo_new_sub_path(cr);
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -kPi / 2.0, 0.0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0.0, kPi / 2.0);
    // The pointer is drawn between the bottom-right and bottom-left arcs, right to left, like the
    // rest of the clockwise outline.
    if (baseX - kHalfBase >= r.minX() + radius) {
        cairo_line_to(cr, baseX + kHalfBase, r.maxY());
        cairo_line_to(cr, tipX, r.maxY() + CalloutView::kPointerHeight);
        cairo_line_to(cr, baseX - kHalfBase, r.maxY());
    }
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, kPi / 2.0, kPi);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, kPi, 3.0 * kPi / 2.0);
    cairo_close_path(cr);
}

// Sets the colour, adds the rectangle and fills in one go, so any path already built on cr is
// filled along with it.
void fillRect(cairo_t* cr, const Rect& r, const Color& color) {
    setColor(cr, color);
    cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_fill(cr);
}

// The tint of the view: its own or its nearest superview's.
Color tintOf(const View& view) {
    // If no view in the superview chain has a tint, the system tint is used.
    for (const View* v = &view; v; v = v->superview().get())
        if (v->tintColor())
            return *v->tintColor();
    return kSystemTint;
}

// A rounded field shows its background inside its rounded border only.
double backgroundRadius(const View& view, double radius) {
    // A rounded-border field gets at least 5-point background corners, even when its layer radius
    // is 0.
    const auto* field = dynamic_cast<const TextField*>(&view);
    return field && field->borderStyle() == TextBorderStyle::RoundedRect
               ? std::max(radius, kFieldCornerRadius)
               : radius;
}

// Sorted by layer zPosition. The stable sort keeps siblings with equal z in their given order, so
// later ones paint over earlier ones.
std::vector<std::shared_ptr<View>> inDrawingOrder(const std::vector<std::shared_ptr<View>>& subviews) {
    std::vector<std::shared_ptr<View>> ordered = subviews;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a->layer().zPosition() < b->layer().zPosition();
    });
    return ordered;
}

// The comparisons are strict, so rects that only share an edge do not intersect.
bool intersects(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// A rectangle of the size placed in the bounds as the content mode says.
Rect placed(Size size, const Rect& b, ContentMode mode) {
    // A size with no area fills the whole bounds.
    if (size.width <= 0.0 || size.height <= 0.0)
        return b;
    switch (mode) {
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // Fit scales by the smaller ratio so the whole image shows, and fill scales by the larger
        // so the image covers the bounds; both are centred. For a 200 by 100 image in 100 by 100
        // bounds, fit uses scale 0.5 and gives 100 by 50, while fill uses scale 1 and gives 200 by
        // 100 starting at x -50.
        const double sx = b.width() / size.width;
        const double sy = b.height() / size.height;
        const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        const Size scaled{size.width * s, size.height * s};
        return {b.midX() - scaled.width / 2.0, b.midY() - scaled.height / 2.0, scaled.width, scaled.height};
    }
    case ContentMode::Center:
        return {b.midX() - size.width / 2.0, b.midY() - size.height / 2.0, size.width, size.height};
    case ContentMode::Top:
        return {b.midX() - size.width / 2.0, b.minY(), size.width, size.height};
    case ContentMode::Bottom:
        return {b.midX() - size.width / 2.0, b.maxY() - size.height, size.width, size.height};
    case ContentMode::Left:
        return {b.minX(), b.midY() - size.height / 2.0, size.width, size.height};
    case ContentMode::Right:
        return {b.maxX() - size.width, b.midY() - size.height / 2.0, size.width, size.height};
    // Any mode not named above, ScaleToFill among them, stretches over the bounds.
    default:
        return b;
    }
}

// A step of the graticule that draws a few lines across the span.
double graticuleStep(double span) {
    // A zero, negative, NaN or infinite span gives 0, which the callers take as meaning no lines.
    if (!(span > 0.0) || !std::isfinite(span))
        return 0.0;
    // A quarter of the span is rounded up to 1, 2, 5 or 10 times its power of ten. For a 3-degree
    // span: rough is 0.75, the magnitude is 0.1, and the step is 1.0, so three or four lines are
    // drawn.
    const double rough = span / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (rough <= factor * magnitude)
            return factor * magnitude;
    return 10.0 * magnitude;
}

// The platform clock's wall time, shown as local 24-hour hours and minutes such as 14:05.
std::string clockText() {
    const std::time_t seconds = std::time_t(Clock::current().wallTime());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M", &local);
    return text;
}

// Clears the redraw mark on the view and, recursively, on its whole subtree.
void clearMarks(View& view) {
    view.clearNeedsDisplay();
    for (const auto& sub : view.subviews())
        clearMarks(*sub);
}

} // namespace

// The tile layer lives as long as the painter, so its state carries over from one frame to the
// next.
Painter::Painter() : m_tiles(std::make_unique<MapTileLayer>()) {}
Painter::~Painter() = default;

bool Painter::isLoadingTiles() const {
    return m_tiles->isLoading();
}

std::shared_ptr<Bitmap> Painter::paintWindow(Window& window, const PaintOptions& options) {
    // A scale of zero or less in the options falls back to the device's screen scale.
    const double scale = options.scale > 0.0 ? options.scale : Device::current().screenScale();
    auto bitmap = std::make_shared<Bitmap>(window.bounds().size, scale);
    paintWindow(window, *bitmap, options);
    return bitmap;
}

void Painter::paintWindow(Window& window, Bitmap& into, const PaintOptions& options) {
    // Layout runs first so every frame is current before anything is drawn.
    window.layoutIfNeeded();
    m_scale = into.scale();
    cairo_t* cr = cairo_create(into.surface());
    // SOURCE replaces each pixel with the backdrop, even a transparent one, so nothing of the
    // bitmap's earlier content remains. OVER is then restored for normal blending.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColor(cr, options.backdrop);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // From here on, drawing is in points. m_scale is kept for hairline widths and for the map
    // tiles.
    cairo_scale(cr, m_scale, m_scale);
    // The window is painted at the bitmap's origin, wherever its frame stands on the screen.
    const Rect frame = window.frame();
    cairo_translate(cr, -frame.minX(), -frame.minY());
    // The tile bookkeeping brackets the whole tree, since a map can sit anywhere in it.
    m_tiles->beginFrame();
    paintView(cr, window);
    m_tiles->endFrame();
    // The translation is reset so the status bar sits at the bitmap's top, whatever the window's
    // frame.
    cairo_identity_matrix(cr);
    cairo_scale(cr, m_scale, m_scale);
    if (options.statusBar)
        paintStatusBar(cr, window, into.size().width);
    cairo_destroy(cr);
    // The flush finishes cairo's drawing so the surface's pixels can be read directly.
    cairo_surface_flush(into.surface());
    // The overlays' frame ends, and the marks are cleared, only after the whole tree has painted;
    // then the window is told the frame is shown.
    m_overlays.endFrame();
    clearMarks(window);
    window.didDisplay();
}

void Painter::paintView(cairo_t* cr, const View& view) {
    if (view.isHidden())
        return;
    // A view at 0.002 opacity or less is skipped together with its whole subtree.
    const double alpha = std::clamp(view.presentationAlpha(), 0.0, 1.0);
    if (alpha <= 0.002)
        return;
    // The presentation frame is where running animations place the view now, not its model frame.
    Rect frame = view.presentationFrame();
    // Markers stand at their positions in the region the map shows now, also while it moves.
    if (const auto* marker = dynamic_cast<const AnnotationView*>(&view)) {
        const auto map = std::dynamic_pointer_cast<MapView>(view.superview());
        if (map && marker->annotation()) {
            // The marker is centred on the projected coordinate. A non-finite point leaves the
            // frame as it is.
            const Point p = map->convertCoordinateToPoint(marker->annotation()->coordinate());
            if (std::isfinite(p.x) && std::isfinite(p.y))
                frame.origin = {p.x - frame.width() / 2.0, p.y - frame.height() / 2.0};
        }
    }
    // A callout moves with its marker, and points at it: at this x of its bounds.
    std::optional<double> pointerX;
    // Only the first selected annotation counts. With no map, no selection or no view for that
    // annotation, the callout keeps its frame and gets no pointer.
    if (dynamic_cast<const CalloutView*>(&view)) {
        const auto map = std::dynamic_pointer_cast<MapView>(view.superview());
        const auto selected = map ? map->selectedAnnotations() : std::vector<std::shared_ptr<Annotation>>();
        const auto marker = selected.empty() ? nullptr : map->viewForAnnotation(selected.front());
        if (marker) {
            const Point p = map->convertCoordinateToPoint(selected.front()->coordinate());
            const Rect placedMarker = marker->frame();
            if (std::isfinite(p.x) && std::isfinite(p.y))
                frame.origin = {frame.minX() + p.x - placedMarker.midX(),
                                frame.minY() + p.y - placedMarker.midY()};
            // pointerX is the marker's middle in the callout's bounds coordinates, taken from
            // model frames. With bounds x 0, marker midX 120 and callout frame x 80, the tip sits
            // at 40.
            pointerX = view.bounds().minX() + placedMarker.midX() - view.frame().minX();
        }
    }

    cairo_save(cr);
    // Transforms apply about the frame's centre: translate to the centre, apply, then translate
    // back. A 0.5 scale on a 100-wide view keeps its centre at 50.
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
    // Subtracting the bounds origin turns scrolling into a shift of everything drawn inside,
    // content and subviews alike.
    cairo_translate(cr, -b.minX(), -b.minY());
    const Layer& layer = view.layer();
    const double radius = layer.cornerRadius();

    if (layer.shadowOpacity() > 0.0) {
        // A soft shadow: the shape grown in steps, each step fainter.
        const Rect shape = layer.shadowPath() ? layer.shadowPath()->offsetBy(b.minX(), b.minY()) : b;
        const Size offset = layer.shadowOffset();
        const double blur = std::max(0.0, layer.shadowRadius());
        // The blur, rounded up, sets the ring count, from 1 to 6. Each ring carries 1/(steps + 1)
        // of the opacity, so the overlapping rings build a darker core. A blur of 2.5 gives three
        // rings grown by 2.5, 1.67 and 0.83.
        const int steps = std::clamp(int(std::ceil(blur)), 1, 6);
        for (int i = steps; i >= 1; --i) {
            const double grow = blur * double(i) / double(steps);
            setColor(cr, layer.shadowColor(), alpha * layer.shadowOpacity() / double(steps + 1));
            roundedRect(cr, shape.offsetBy(offset.width, offset.height).insetBy(-grow, -grow), radius + grow);
            cairo_fill(cr);
        }
    }

    // Both shadows are drawn before the opacity group opens, so the view's alpha scales them
    // directly.
    if (pointerX) {
        // The platform's callout floats over the map on a soft shadow.
        for (int i = kCalloutShadowSteps; i >= 1; --i) {
            const double grow = kCalloutShadowBlur * double(i) / double(kCalloutShadowSteps);
            setColor(cr, Color::blackColor(),
                     alpha * kCalloutShadowOpacity / double(kCalloutShadowSteps + 1));
            calloutShape(cr, b.offsetBy(0.0, 1.0).insetBy(-grow, -grow), radius + grow, *pointerX);
            cairo_fill(cr);
        }
    }

    // A translucent view is painted into a group and composited once at its alpha, so its
    // overlapping children do not show through one another.
    const bool group = alpha < 1.0;
    if (group)
        cairo_push_group(cr);

    if (const auto& background = view.backgroundColor()) {
        setColor(cr, *background);
        // A callout's background takes its pointed shape; other views use the rounded rect.
        if (pointerX)
            calloutShape(cr, b, radius, *pointerX);
        else
            roundedRect(cr, b, backgroundRadius(view, radius));
        cairo_fill(cr);
    }
    // This save limits the clip to the content, the subviews and the table separators; the border
    // below is drawn outside the clip.
    cairo_save(cr);
    if (view.clipsToBounds() || layer.masksToBounds()) {
        roundedRect(cr, b, radius);
        cairo_clip(cr);
    }
    paintContent(cr, view);
    // A pressed button without a highlighted look of its own shows its title and image dimmed, as
    // the platform does; a disabled one keeps its own look.
    const auto* button = dynamic_cast<const Button*>(&view);
    // Only the subviews are dimmed. The background image drawn by paintContent stays at full
    // strength.
    const bool dimmed = button && button->isHighlighted() && button->isEnabled() &&
                        !button->hasLookForState(ControlStateHighlighted);
    if (dimmed)
        cairo_push_group(cr);
    paintSubviews(cr, view);
    if (dimmed) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, kHighlightedContentAlpha);
    }
    // Table separators are drawn over the rows, inside the clip.
    paintOverlayContent(cr, view);
    cairo_restore(cr);

    if (layer.borderWidth() > 0.0) {
        const double w = layer.borderWidth();
        setColor(cr, layer.borderColor());
        cairo_set_line_width(cr, w);
        // The stroke is inset by half its width so it lies inside the bounds, and the radius
        // shrinks by the same amount to follow the outer curve.
        roundedRect(cr, b.insetBy(w / 2.0, w / 2.0), std::max(0.0, radius - w / 2.0));
        cairo_stroke(cr);
    }

    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    // This restore undoes the view's translation and transform, so siblings start again from the
    // superview's coordinates.
    cairo_restore(cr);
}

void Painter::paintSubviews(cairo_t* cr, const View& view) {
    const auto& subviews = view.subviews();
    if (subviews.empty())
        return;
    // Views that lie wholly outside a clipping view show nothing; rows and markers often do.
    const bool clips = view.clipsToBounds() || view.layer().masksToBounds();
    // The visible area uses the presentation scroll offset, matching the translation paintView
    // applied.
    Rect visible = view.bounds();
    visible.origin = view.presentationBounds().origin;
    for (const auto& sub : inDrawingOrder(subviews)) {
        // Transformed views, shadowed views and map markers are never culled, because what they
        // paint can lie outside their presentation frame; markers are also moved in paintView.
        if (clips && sub->presentationTransform().isIdentity() && sub->layer().shadowOpacity() <= 0.0 &&
            !dynamic_cast<const AnnotationView*>(sub.get()) && !intersects(sub->presentationFrame(), visible))
            continue;
        paintView(cr, *sub);
    }
}

// Places the image in rect by contentMode. With a tint, the image's alpha becomes a mask painted
// in the tint; otherwise its own pixels show. Both cases are scaled by alpha.
void Painter::drawImage(cairo_t* cr, const Image& image, const Rect& rect, int contentMode, const Color* tint,
                        double alpha) {
    // A solid-colour image fills the whole rect, in the tint if one is given, ignoring the content
    // mode and alpha.
    if (const auto& fill = image.fillColor()) {
        fillRect(cr, rect, tint ? *tint : *fill);
        return;
    }
    // Decoded surfaces come from m_images; an image with no surface draws nothing.
    cairo_surface_t* surface = m_images.surfaceFor(image);
    if (!surface)
        return;
    const double pixelWidth = cairo_image_surface_get_width(surface);
    const double pixelHeight = cairo_image_surface_get_height(surface);
    if (pixelWidth <= 0.0 || pixelHeight <= 0.0)
        return;
    Size size = image.size();
    // Without a size of its own, the image's size in points is its pixels divided by its scale: 60
    // pixels at scale 2 give 30 points.
    if (size.width <= 0.0 || size.height <= 0.0)
        size = {pixelWidth / image.scale(), pixelHeight / image.scale()};
    const Rect dest = placed(size, rect, ContentMode(contentMode));
    if (dest.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dest.minX(), dest.minY(), dest.width(), dest.height());
    // The clip keeps the padded edges from spreading past dest. PAD lets filtering at the edges
    // repeat the border pixels instead of blending with transparency.
    cairo_clip(cr);
    cairo_translate(cr, dest.minX(), dest.minY());
    // This maps the surface's pixel grid onto dest, whatever the image's nominal size.
    cairo_scale(cr, dest.width() / pixelWidth, dest.height() / pixelHeight);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    if (tint) {
        setColor(cr, *tint, alpha);
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

namespace {

// Whether a bar or a template image takes the tint colour.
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

// Draws the field's own background (white when rounded and none is set), its border, its text or
// placeholder, and, while editing, a caret and focus ring in the tint.
void paintTextField(cairo_t* cr, const TextField& field) {
    const Rect b = field.bounds();
    const bool rounded = field.borderStyle() == TextBorderStyle::RoundedRect;
    const double radius = rounded ? kFieldCornerRadius : 0.0;
    if (rounded && !field.backgroundColor()) {
        setColor(cr, Color::whiteColor());
        roundedRect(cr, b, radius);
        cairo_fill(cr);
    }
    if (field.borderStyle() != TextBorderStyle::None) {
        // A Line border is black; any other border uses the light field-border gray.
        setColor(cr, field.borderStyle() == TextBorderStyle::Line ? Color::blackColor() : kFieldBorder);
        cairo_set_line_width(cr, 1.0);
        roundedRect(cr, b.insetBy(0.5, 0.5), radius);
        cairo_stroke(cr);
    }
    // The text is inset 7 points on each side whenever a border is drawn.
    const Rect textRect = b.insetBy(field.borderStyle() == TextBorderStyle::None ? 0.0 : 7.0, 0.0);
    std::string shown = field.text();
    if (field.isSecureTextEntry()) {
        // Counts UTF-8 characters by skipping continuation bytes, so a two-byte character still
        // gives one mask glyph.
        size_t glyphs = 0;
        for (unsigned char c : shown)
            if ((c & 0xC0) != 0x80)
                ++glyphs;
        shown.clear();
        for (size_t i = 0; i < glyphs; ++i)
            shown += "\xE2\x80\xA2"; // a bullet for each character typed
    }
    TextStyle style;
    style.font = field.font();
    style.alignment = field.textAlignment();
    style.lineBreakMode = LineBreakMode::Clip;
    auto& engine = TextEngine::shared();
    const double textWidth = shown.empty() ? 0.0 : engine.sizeOfText(shown, style, 0.0).width;
    // While editing, a text wider than the field shows its end, where the caret is.
    Rect drawRect = textRect;
    // For a 150-wide text in a 100-wide rect, the text is drawn left-aligned from maxX - 150, and
    // its first 50 points fall outside the clip.
    if (field.isEditing() && textWidth > textRect.width()) {
        drawRect = {textRect.maxX() - textWidth, textRect.minY(), textWidth, textRect.height()};
        style.alignment = TextAlignment::Left;
    }
    cairo_save(cr);
    cairo_rectangle(cr, textRect.minX(), textRect.minY(), textRect.width(), textRect.height());
    cairo_clip(cr);
    if (shown.empty())
        engine.paint(cr, field.placeholder(), style, textRect, kPlaceholder);
    else
        engine.paint(cr, shown, style, drawRect, field.textColor());
    if (field.isEditing()) {
        // The caret follows the end of the text. Left-aligned, it sits at minX plus the width,
        // capped at the rect; centred, at the middle plus half the width; right-aligned, at the
        // right edge.
        double caretX = drawRect.minX() + std::min(textWidth, drawRect.width());
        if (style.alignment == TextAlignment::Center)
            caretX = drawRect.midX() + textWidth / 2.0;
        else if (style.alignment == TextAlignment::Right)
            caretX = drawRect.maxX();
        const double lineHeight = engine.lineHeight(field.font());
        setColor(cr, tintOf(field));
        // Capped 2 points inside the text rect so the 2-point bar is not cut off at the right
        // edge.
        cairo_rectangle(cr, std::min(caretX, textRect.maxX() - 2.0), b.midY() - lineHeight / 2.0, 2.0,
                        lineHeight);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    if (field.isEditing()) {
        // The focus ring.
        setColor(cr, tintOf(field), 0.8);
        cairo_set_line_width(cr, 2.0);
        // Inset by 1 with a 2-point line, the ring lies just inside the bounds.
        roundedRect(cr, b.insetBy(1.0, 1.0), std::max(0.0, radius - 1.0));
        cairo_stroke(cr);
    }
}

void paintActivityIndicator(cairo_t* cr, const ActivityIndicatorView& indicator) {
    const Rect b = indicator.bounds();
    Color color = indicator.color().value_or(
        indicator.activityIndicatorViewStyle() == ActivityIndicatorViewStyle::Gray ? Color::grayColor()
                                                                                   : Color::whiteColor());
    // The spokes run from 50% to 90% of half the shorter side; a view with no width or height
    // draws nothing.
    const double outer = std::min(b.width(), b.height()) / 2.0;
    if (outer <= 0.0)
        return;
    constexpr int kSpokes = 12;
    // One turn a second by the platform clock; a stopped wheel stands still.
    const int step =
        indicator.isAnimating() ? int(std::floor(Clock::current().now() * kSpokes)) % kSpokes : 0;
    cairo_save(cr);
    cairo_translate(cr, b.midX(), b.midY());
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, outer * 0.18);
    for (int k = 0; k < kSpokes; ++k) {
        // age counts how far a spoke trails the lead spoke, wrapping around. With step 3, spoke 3
        // has age 0 at full alpha and spoke 4 has age 11 at 0.25.
        const int age = ((step - k) % kSpokes + kSpokes) % kSpokes;
        // Spoke 0 points straight up. Because y grows downward, rising angles run clockwise.
        const double angle = 2.0 * kPi * double(k) / kSpokes - kPi / 2.0;
        setColor(cr, color, 1.0 - 0.75 * double(age) / double(kSpokes - 1));
        cairo_move_to(cr, std::cos(angle) * outer * 0.5, std::sin(angle) * outer * 0.5);
        cairo_line_to(cr, std::cos(angle) * outer * 0.9, std::sin(angle) * outer * 0.9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

} // namespace

// Draws what is particular to each kind of view, chosen by the first dynamic_cast that matches;
// paintView handles backgrounds and subviews. A view that matches several kinds is painted only as
// the first.
void Painter::paintContent(cairo_t* cr, const View& view) {
    const Rect b = view.bounds();
    auto& engine = TextEngine::shared();
    if (const auto* label = dynamic_cast<const Label*>(&view)) {
        TextStyle style;
        style.font = label->font();
        style.alignment = label->textAlignment();
        style.numberOfLines = label->numberOfLines();
        style.lineBreakMode = label->lineBreakMode();
        engine.paint(cr, label->text(), style, b, label->textColor());
        return;
    }
    if (const auto* imageView = dynamic_cast<const ImageView*>(&view)) {
        if (const auto& image = imageView->image()) {
            const Color tint = tintOf(view);
            // Image views tint template images only; automatic ones keep their colours here,
            // unlike in bars.
            drawImage(cr, *image, b, int(view.contentMode()), takesTint(*image, false) ? &tint : nullptr);
        }
        return;
    }
    if (const auto* field = dynamic_cast<const TextField*>(&view)) {
        paintTextField(cr, *field);
        return;
    }
    if (const auto* button = dynamic_cast<const Button*>(&view)) {
        // A button's current background image is stretched over its bounds, and nothing more is
        // drawn here.
        if (auto background = button->currentBackgroundImage())
            drawImage(cr, *background, b, int(ContentMode::ScaleToFill), nullptr);
        return;
    }
    if (const auto* indicator = dynamic_cast<const ActivityIndicatorView*>(&view)) {
        paintActivityIndicator(cr, *indicator);
        return;
    }
    if (const auto* picker = dynamic_cast<const DatePicker*>(&view)) {
        paintDatePicker(cr, *picker);
        return;
    }
    if (const auto* cell = dynamic_cast<const TableViewCell*>(&view)) {
        // Cells and tables with no background of their own get white. A selected cell adds the
        // selection gray on top.
        if (!cell->backgroundColor())
            fillRect(cr, b, Color::whiteColor());
        if (cell->isSelected() && cell->selectionStyle() != TableViewCellSelectionStyle::None)
            fillRect(cr, b, kSelectedCell);
        return;
    }
    if (const auto* table = dynamic_cast<const TableView*>(&view)) {
        if (!table->backgroundColor())
            fillRect(cr, b, Color::whiteColor());
        return;
    }
    if (const auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
        // The bar reaches up behind the status bar when it stands right below it.
        const double top = view.convertPointToView({0.0, 0.0}, nullptr).y;
        Rect backdrop = b;
        if (std::abs(top - kStatusBarHeight) < 0.5)
            backdrop = {b.minX(), b.minY() - kStatusBarHeight, b.width(), b.height() + kStatusBarHeight};
        if (auto image = bar->backgroundImageForBarMetrics(BarMetrics::Default))
            drawImage(cr, *image, backdrop, int(ContentMode::ScaleToFill), nullptr);
        else
            fillRect(cr, backdrop, bar->barTintColor().value_or(kBarBackground));
        if (const auto& shadow = bar->shadowImage()) {
            // A shadow image with no height is drawn 1 point tall, just below the bar's bottom
            // edge.
            const double h = shadow->size().height > 0.0 ? shadow->size().height : 1.0;
            drawImage(cr, *shadow, {b.minX(), b.maxY(), b.width(), h}, int(ContentMode::ScaleToFill),
                      nullptr);
        } else {
            // Without a shadow image, a half-point hairline lies inside the bar along its bottom.
            fillRect(cr, {b.minX(), b.maxY() - 0.5, b.width(), 0.5}, kHairline);
        }
        paintNavigationItems(cr, *bar);
        return;
    }
    if (const auto* toolbar = dynamic_cast<const Toolbar*>(&view)) {
        fillRect(cr, b, toolbar->barTintColor().value_or(kBarBackground));
        fillRect(cr, {b.minX(), b.minY(), b.width(), 0.5}, kHairline);
        // Flexible and fixed spaces are laid out but not drawn, and items the toolbar gives no
        // frame are not shown.
        for (const auto& item : toolbar->items())
            if (auto frame = toolbar->frameForItem(item); frame && !item->isSpace())
                paintBarItem(cr, *item, *frame, tintOf(view), TextAlignment::Center);
        return;
    }
    if (const auto* tabBar = dynamic_cast<const TabBar*>(&view)) {
        paintTabBar(cr, *tabBar);
        return;
    }
    if (const auto* webView = dynamic_cast<const WebView*>(&view)) {
        if (!webView->backgroundColor())
            fillRect(cr, b, Color::whiteColor());
        // The parsed page is cached for each view and parsed again only when its HTML changes.
        const WebPage& page = webPageFor(view, webView->pageContent());
        cairo_save(cr);
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
        cairo_clip(cr);
        // The markup wraps to the view's width less a margin on each side.
        engine.paintMarkup(cr, page.markup, b.width() - 2.0 * WebPage::kMargin,
                           {WebPage::kMargin, WebPage::kMargin}, kWebText, WebPage::kLineSpacing);
        cairo_restore(cr);
        return;
    }
    if (const auto* map = dynamic_cast<const MapView*>(&view)) {
        paintMap(cr, *map);
        return;
    }
    if (const auto* marker = dynamic_cast<const AnnotationView*>(&view)) {
        if (const auto& image = marker->image()) {
            // A custom marker image is centred at its own size, unscaled.
            drawImage(cr, *image, b, int(ContentMode::Center), nullptr);
        } else if (dynamic_cast<const PinAnnotationView*>(&view)) {
            // The default marker: a pin whose point is the position.
            const double r = std::min(b.width(), 16.0) / 2.0 * 0.6;
            setColor(cr, Color::colorWithWhite(0.25, 1.0));
            cairo_set_line_width(cr, 1.5);
            cairo_move_to(cr, b.midX(), b.midY());
            cairo_line_to(cr, b.midX(), b.midY() - 3.0 * r);
            cairo_stroke(cr);
            setColor(cr, kPinColor);
            cairo_arc(cr, b.midX(), b.midY() - 3.0 * r, r, 0.0, 2.0 * kPi);
            cairo_fill(cr);
        }
        return;
    }
}

void Painter::paintOverlayContent(cairo_t* cr, const View& view) {
    const auto* table = dynamic_cast<const TableView*>(&view);
    if (!table)
        return;
    // Separators under each row; below the last row, without a footer, under empty rows too.
    const Rect b = view.bounds();
    // A hairline one device pixel thick: half a point at scale 2.
    const double hair = 1.0 / m_scale;
    setColor(cr, kSeparator);
    double lastBottom = 0.0;
    // Each visible row gets a separator along its bottom edge, inset from the left.
    for (const auto& cell : table->visibleCells()) {
        const Rect f = cell->presentationFrame();
        cairo_rectangle(cr, f.minX() + kSeparatorInset, f.maxY() - hair, f.width() - kSeparatorInset, hair);
        lastBottom = std::max(lastBottom, f.maxY());
    }
    // The bottom of the last row of section 0 comes from the table's layout even when that row is
    // off screen, so filler lines start only after all the rows.
    const long rows = table->numberOfRowsInSection(0);
    if (rows > 0)
        lastBottom = std::max(lastBottom, table->rectForRowAtIndexPath(IndexPath{0, rows - 1}).maxY());
    // Filler lines repeat every rowHeight past the visible bottom, and any at or above the visible
    // top are skipped. With rows ending at 88 and rowHeight 44, they fall at 132, 176, and so on.
    if (!table->tableFooterView() && table->rowHeight() > 0.0)
        for (double y = lastBottom + table->rowHeight(); y <= b.maxY() + table->rowHeight();
             y += table->rowHeight())
            if (y > b.minY())
                cairo_rectangle(cr, b.minX() + kSeparatorInset, y - hair, b.width() - kSeparatorInset, hair);
    // All the separators form one path, filled at once in the separator colour.
    cairo_fill(cr);
}

void Painter::paintBarItem(cairo_t* cr, const BarButtonItem& item, const Rect& frame, const Color& barTint,
                           TextAlignment alignment) {
    const Color tint = item.tintColor().value_or(barTint);
    // Disabled items draw at 35% opacity, both images and titles.
    const double alpha = item.isEnabled() ? 1.0 : 0.35;
    if (const auto& image = item.image()) {
        const Color* tintUsed = takesTint(*image, true) ? &tint : nullptr;
        drawImage(cr, *image, frame, int(ContentMode::Center), tintUsed, alpha);
        return;
    }
    const std::string title = item.title();
    if (title.empty())
        return;
    TextStyle style;
    style.font = item.style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(kBarItemFontSize)
                                                          : Font::systemFontOfSize(kBarItemFontSize);
    style.alignment = alignment;
    style.lineBreakMode = LineBreakMode::Clip;
    // A title longer than the item's place reaches beyond it, inwards.
    const double width = TextEngine::shared().sizeOfText(title, style, 0.0).width + 2.0;
    // With an 80-wide frame, the rect is 64 wide; a 100-wide right-aligned title then starts 36
    // points left of that rect.
    Rect rect = frame.insetBy(8.0, 0.0);
    if (width > rect.width()) {
        if (alignment == TextAlignment::Right)
            rect = {rect.maxX() - width, rect.minY(), width, rect.height()};
        else if (alignment == TextAlignment::Left)
            rect.size.width = width;
        else
            rect = {rect.midX() - width / 2.0, rect.minY(), width, rect.height()};
    }
    TextEngine::shared().paint(cr, title, style, rect, tint.colorWithAlphaComponent(tint.alpha * alpha));
}

void Painter::paintNavigationItems(cairo_t* cr, const NavigationBar& bar) {
    const Rect b = bar.bounds();
    const auto top = bar.topItem();
    if (!top)
        return;
    const Color tint = tintOf(bar);
    // leftEdge and rightEdge record how far the items reach in from each side, so the title can
    // stay clear of both.
    double leftEdge = 0.0;
    double rightEdge = 0.0;
    for (const auto& item : top->leftBarButtonItems())
        if (auto frame = bar.frameForItem(item)) {
            paintBarItem(cr, *item, *frame, tint, TextAlignment::Left);
            leftEdge = std::max(leftEdge, frame->maxX() - b.minX());
        }
    for (const auto& item : top->rightBarButtonItems())
        if (auto frame = bar.frameForItem(item)) {
            paintBarItem(cr, *item, *frame, tint, TextAlignment::Right);
            rightEdge = std::max(rightEdge, b.maxX() - frame->minX());
        }
    if (auto back = bar.backButtonFrame()) {
        // The back title starts after the indicator image plus 4 points, or after the 15-point
        // chevron.
        double x = back->minX() + 8.0;
        if (const auto& indicator = bar.backIndicatorImage()) {
            const Size size = indicator->size();
            const Rect rect{x, back->midY() - size.height / 2.0, size.width, size.height};
            drawImage(cr, *indicator, rect, int(ContentMode::Center),
                      takesTint(*indicator, true) ? &tint : nullptr);
            x = rect.maxX() + 4.0;
        } else {
            // The platform's chevron.
            setColor(cr, tint);
            cairo_set_line_width(cr, 3.0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_move_to(cr, x + 9.0, back->midY() - 10.0);
            cairo_line_to(cr, x + 1.5, back->midY());
            cairo_line_to(cr, x + 9.0, back->midY() + 10.0);
            cairo_stroke(cr);
            x += 15.0;
        }
        const auto previous = bar.backItem();
        // The previous item's title is used if it has one and it fits the back area widened by 30
        // points; otherwise the word Back is shown.
        std::string title = previous && !previous->title().empty() ? previous->title() : "Back";
        TextStyle style;
        style.font = Font::systemFontOfSize(kBarItemFontSize);
        if (TextEngine::shared().sizeOfText(title, style, 0.0).width > back->maxX() - x + 30.0)
            title = "Back";
        TextEngine::shared().paint(cr, title, style,
                                   {x, back->minY(), back->maxX() - x + 30.0, back->height()}, tint);
        // The back title may run 30 points past the back frame, so the centred title keeps clear
        // of that too.
        leftEdge = std::max(leftEdge, back->maxX() + 30.0 - b.minX());
    }
    if (!top->title().empty()) {
        const TitleTextAttributes& attributes = bar.titleTextAttributes();
        TextStyle style;
        style.font = attributes.font.value_or(Font::boldSystemFontOfSize(kBarItemFontSize));
        style.alignment = TextAlignment::Center;
        // Both sides get the same margin, the wider reach plus 4, so the title stays centred on
        // the bar. A left reach of 60 and a right reach of 40 give 64 on each side.
        const double side = std::max(leftEdge, rightEdge) + 4.0;
        const Rect rect{b.minX() + side, b.minY(), std::max(0.0, b.width() - 2.0 * side), b.height()};
        TextEngine::shared().paint(cr, top->title(), style, rect,
                                   attributes.foregroundColor.value_or(Color::blackColor()));
    }
}

void Painter::paintTabBar(cairo_t* cr, const TabBar& bar) {
    const Rect b = bar.bounds();
    fillRect(cr, b, bar.barTintColor().value_or(kBarBackground));
    fillRect(cr, {b.minX(), b.minY(), b.width(), 0.5}, kHairline);
    const Color tint = tintOf(bar);
    for (const auto& item : bar.items()) {
        const auto frame = bar.frameForItem(item);
        if (!frame)
            continue;
        // Selection is decided by pointer identity with the bar's selected item.
        const bool selected = item == bar.selectedItem();
        const auto attributes =
            item->titleTextAttributesForState(selected ? ControlStateSelected : ControlStateNormal);
        // The title takes the state's attribute colour if set, otherwise the tint when selected
        // and gray when not. The image colour ignores the attributes.
        const Color color = attributes && attributes->foregroundColor ? *attributes->foregroundColor
                            : selected                                ? tint
                                                                      : kUnselectedItem;
        const Color imageColor = selected ? tint : kUnselectedItem;
        // A selected item without a selected image falls back to its normal image.
        const auto image = selected && item->selectedImage() ? item->selectedImage() : item->image();
        TextStyle style;
        style.font =
            attributes && attributes->font ? *attributes->font : Font::systemFontOfSize(kTabTitleFontSize);
        style.alignment = TextAlignment::Center;
        // A title is set as one run of text fitted to the pixels, centred whole; only one wider
        // than its place is cut short.
        style.lineBreakMode = LineBreakMode::Clip;
        style.pixelFitted = true;
        if (TextEngine::shared().sizeOfText(item->title(), style, 0.0).width > frame->width() - 4.0)
            style.lineBreakMode = LineBreakMode::TruncateTail;
        // Disabled items draw at 40% opacity.
        const double alpha = item->isEnabled() ? 1.0 : 0.4;
        if (image) {
            const Rect imageRect{frame->minX(), frame->minY() + 4.0, frame->width(), 30.0};
            drawImage(cr, *image, imageRect, int(ContentMode::Center),
                      takesTint(*image, true) ? &imageColor : nullptr, alpha);
            TextEngine::shared().paint(
                cr, item->title(), style,
                {frame->minX() + 2.0, frame->maxY() - 16.0, frame->width() - 4.0, 14.0},
                color.colorWithAlphaComponent(color.alpha * alpha));
        } else {
            TextEngine::shared().paint(cr, item->title(), style, frame->insetBy(2.0, 0.0),
                                       color.colorWithAlphaComponent(color.alpha * alpha));
        }
    }
}

void Painter::paintMap(cairo_t* cr, const MapView& map) {
    const Rect b = map.bounds();
    const CoordinateRegion region = map.presentationRegion();
    // Any map type other than Standard uses the satellite colours.
    const bool satellite = map.mapType() != MapType::Standard;
    fillRect(cr, b, satellite ? kSatelliteGround : kStandardGround);
    const double lonSpan = region.span.longitudeDelta;
    const double latSpan = region.span.latitudeDelta;
    const MapProjection p = map.projection();
    // Without a positive span and a finite positive projection scale, only the ground is drawn.
    if (!(lonSpan > 0.0) || !(latSpan > 0.0) || !(p.scale > 0.0) || !std::isfinite(p.scale))
        return;

    setColor(cr, satellite ? kSatelliteGraticule : kStandardGraticule);
    cairo_set_line_width(cr, 1.0);
    // Meridians start at the multiple of step at or west of the region's west edge. For a region
    // centred at 10.3 with span 3 and step 1, lines fall at 8, 9, 10 and 11.
    if (const double step = graticuleStep(lonSpan); step > 0.0)
        for (double lon = std::floor((region.center.longitude - lonSpan / 2.0) / step) * step;
             lon <= region.center.longitude + lonSpan / 2.0; lon += step) {
            const double x = p.x0 + mercatorX(lon) * p.scale;
            cairo_move_to(cr, x, b.minY());
            cairo_line_to(cr, x, b.maxY());
        }
    // Parallels use the latitudes the projection gives at the view's top and bottom edges, not the
    // region's span.
    const double north = p.coordinateForPoint({b.minX(), b.minY()}).latitude;
    const double south = p.coordinateForPoint({b.minX(), b.maxY()}).latitude;
    if (const double step = graticuleStep(north - south); step > 0.0)
        for (double lat = std::floor(south / step) * step; lat <= north; lat += step) {
            const double y = p.y0 + mercatorY(lat) * p.scale;
            cairo_move_to(cr, b.minX(), y);
            cairo_line_to(cr, b.maxX(), y);
        }
    // All grid lines are stroked at once, before the tiles and overlays paint over them.
    cairo_stroke(cr);
    m_tiles->paint(cr, map, m_scale);

    m_overlays.paint(cr, map, p, m_scale);
}

void Painter::paintStatusBar(cairo_t* cr, const Window& window, double width) {
    (void)window;
    // Light content draws in white; any other style draws in black.
    const bool light = Application::sharedApplication().statusBarStyle() == StatusBarStyle::LightContent;
    const Color color = light ? Color::whiteColor() : Color::blackColor();
    TextStyle style;
    style.font = Font::boldSystemFontOfSize(12.0);
    style.alignment = TextAlignment::Center;
    TextEngine::shared().paint(cr, clockText(), style, {0.0, 0.0, width, kStatusBarHeight}, color);
    // Signal dots at the left, the battery at the right.
    setColor(cr, color);
    // Five dots 7 points apart, starting at x 8, centred vertically in the strip.
    for (int i = 0; i < 5; ++i) {
        cairo_arc(cr, 8.0 + i * 7.0, kStatusBarHeight / 2.0, 2.75, 0.0, 2.0 * kPi);
        cairo_fill(cr);
    }
    // A 22 by 9 battery outline 32 points from the right edge, with its inside filled and a small
    // terminal just past its right end.
    const Rect battery{width - 32.0, 6.0, 22.0, 9.0};
    cairo_set_line_width(cr, 1.0);
    roundedRect(cr, battery.insetBy(0.5, 0.5), 2.0);
    cairo_stroke(cr);
    cairo_rectangle(cr, battery.minX() + 2.0, battery.minY() + 2.0, battery.width() - 4.0,
                    battery.height() - 4.0);
    cairo_rectangle(cr, battery.maxX() + 0.5, battery.midY() - 2.0, 1.5, 4.0);
    cairo_fill(cr);
}

const WebPage& Painter::webPageFor(const View& view, const std::string& html) {
    // Keyed by the view's address, each entry holds the last HTML string and its parsed page; a
    // different string replaces both.
    auto& entry = m_pages[&view];
    if (!entry.second || entry.first != html) {
        entry.first = html;
        entry.second = std::make_shared<WebPage>(WebPage::fromHTML(html));
    }
    return *entry.second;
}

namespace {

// Rects that do not overlap give a zero width or height, never a negative one.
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
    // A hidden view keeps nothing animating, its subtree included.
    if (view.isHidden())
        return false;
    // A view's own animations count only while it is shown.
    if (shown && view.hasRunningAnimations())
        return true;
    if (const auto* map = dynamic_cast<const MapView*>(&view); shown && map && map->isAnimatingRegion())
        return true;
    // A clipping view narrows what its subviews can show. When nothing is left, no descendant can
    // be visible.
    const Rect inner = view.clipsToBounds() ? intersection(visible, view.bounds()) : visible;
    if (inner.isEmpty())
        return false;
    for (const auto& sub : view.subviews()) {
        // Where it stands now or where it goes: a view sliding in counts from its first frame.
        const Rect now = sub->presentationFrame();
        // A non-clipping view with subviews counts as shown even off its frame, because those
        // subviews may reach into view.
        const bool subShown = intersects(now, inner) || intersects(sub->frame(), inner) ||
                              (!sub->clipsToBounds() && !sub->subviews().empty());
        if (!subShown)
            continue;
        const Point origin = sub->bounds().origin;
        // The visible rect moves into the child's coordinates. With the child's presentation x at
        // 300 and its bounds x at 0, a visible span of 0 to 320 becomes -300 to 20.
        if (isAnimatingWithin(*sub, inner.offsetBy(origin.x - now.minX(), origin.y - now.minY()), subShown))
            return true;
    }
    return false;
}

} // namespace

// Starts from the root's own bounds as the visible area, and the root itself counts as shown.
bool isAnimating(const View& root) {
    return isAnimatingWithin(root, root.bounds(), true);
}

} // namespace platform
