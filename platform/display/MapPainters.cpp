// Maps: the ground, graticule, tiles and lines of a map, its markers and the selected marker's
// callout.
#include "platform/display/MapTileLayer.h"
#include "platform/display/PaintContext.h"
#include "platform/display/PaintTools.h"
#include "platform/display/ViewPainters.h"
#include "platform/ui/Annotation.h"
#include "platform/ui/AnnotationView.h"
#include "platform/ui/CalloutView.h"
#include "platform/ui/Image.h"
#include "platform/ui/MapView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

using namespace paint;

// The standard map's ground and graticule colours. The satellite pair below is used for every map
// type other than Standard.
const Color kStandardGround = Color::colorWithRed(0.94, 0.93, 0.89, 1.0);
const Color kStandardGraticule = Color::colorWithWhite(1.0, 0.9);
const Color kSatelliteGround = Color::colorWithRed(0.23, 0.31, 0.22, 1.0);
const Color kSatelliteGraticule = Color::colorWithWhite(1.0, 0.25);
const Color kPinColor = Color::colorWithRed(0.86, 0.16, 0.14, 1.0);

// A step of the graticule that draws a few lines across the span.
double graticuleStep(double span) {
    // Zero stands for no graticule: it is returned for a span that is zero, negative, NaN or
    // infinite, and callers skip the lines then.
    if (!(span > 0.0) || !std::isfinite(span))
        return 0.0;
    // For a span of 37: rough is 9.25 and magnitude is 1, so the first factor at or above 9.25
    // gives a step of 10, about four lines. For 0.3: rough is 0.075, magnitude 0.01, step 0.1.
    const double rough = span / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (rough <= factor * magnitude)
            return factor * magnitude;
    return 10.0 * magnitude;
}

// Paints back to front: the ground fill, then the graticule, then the tiles, then the overlays on
// top.
void paintMap(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& map = static_cast<const MapView&>(view);
    const Rect b = map.bounds();
    const CoordinateRegion region = map.presentationRegion();
    const bool satellite = map.mapType() != MapType::Standard;
    fillRect(cr, b, satellite ? kSatelliteGround : kStandardGround);
    const double lonSpan = region.span.longitudeDelta;
    const double latSpan = region.span.latitudeDelta;
    const MapProjection p = map.projection();
    // Without positive spans and a finite positive scale only the ground is painted.
    if (!(lonSpan > 0.0) || !(latSpan > 0.0) || !(p.scale > 0.0) || !std::isfinite(p.scale))
        return;

    setColor(cr, satellite ? kSatelliteGraticule : kStandardGraticule);
    cairo_set_line_width(cr, 1.0);
    // The first meridian is the multiple of the step at or west of the region's western edge, so a
    // line falls on each multiple across the view. Its x comes from the Mercator projection.
    if (const double step = graticuleStep(lonSpan); step > 0.0)
        for (double lon = std::floor((region.center.longitude - lonSpan / 2.0) / step) * step;
             lon <= region.center.longitude + lonSpan / 2.0; lon += step) {
            const double x = p.x0 + mercatorX(lon) * p.scale;
            cairo_move_to(cr, x, b.minY());
            cairo_line_to(cr, x, b.maxY());
        }
    // The parallels' span comes from the latitudes the projection gives at the view's top and
    // bottom edges, not from the region's latitude span.
    const double north = p.coordinateForPoint({b.minX(), b.minY()}).latitude;
    const double south = p.coordinateForPoint({b.minX(), b.maxY()}).latitude;
    if (const double step = graticuleStep(north - south); step > 0.0)
        for (double lat = std::floor(south / step) * step; lat <= north; lat += step) {
            const double y = p.y0 + mercatorY(lat) * p.scale;
            cairo_move_to(cr, b.minX(), y);
            cairo_line_to(cr, b.maxX(), y);
        }
    // A single stroke draws every meridian and parallel built above, in the graticule colour and
    // one point wide.
    cairo_stroke(cr);
    // The tiles are drawn over the graticule. It stays visible wherever no tile is drawn, for
    // example when the tile layer has no source for the map type.
    context.tiles().paint(cr, map, context.scale());

    // Overlays come after the tiles so they show above them.
    context.overlays().paint(cr, map, p, context.scale());
}

bool mapIsMoving(const View& view) {
    return static_cast<const MapView&>(view).isAnimatingRegion();
}

// Markers stand at their positions in the region the map shows now, also while it moves.
void placeMarker(const View& view, ViewPlacement& placement) {
    // A marker outside a map, without an annotation, or whose point does not project to finite
    // numbers keeps its frame. Otherwise the frame is centred on the annotation's point.
    const auto& marker = static_cast<const AnnotationView&>(view);
    const auto map = std::dynamic_pointer_cast<MapView>(view.superview());
    if (map && marker.annotation()) {
        const Point p = map->convertCoordinateToPoint(marker.annotation()->coordinate());
        if (std::isfinite(p.x) && std::isfinite(p.y))
            placement.frame.origin = {p.x - placement.frame.width() / 2.0,
                                      p.y - placement.frame.height() / 2.0};
    }
}

void paintMarker(PaintContext& context, cairo_t* cr, const View& view) {
    const auto& marker = static_cast<const AnnotationView&>(view);
    const Rect b = view.bounds();
    // An image is drawn centred in the bounds. Without one, only a PinAnnotationView gets the pin;
    // any other marker view draws nothing.
    if (const auto& image = marker.image()) {
        context.drawImage(cr, *image, b, ContentMode::Center, nullptr);
    } else if (dynamic_cast<const PinAnnotationView*>(&view)) {
        // The default marker: a pin whose point is the position.
        const double r = std::min(b.width(), 16.0) / 2.0 * 0.6;
        // For bounds 40 wide: min(40, 16) / 2 × 0.6 gives r = 4.8. The stem rises 14.4 from the
        // middle and the head, radius 4.8, sits on its top, so the pin's point is the view's
        // middle.
        setColor(cr, Color::colorWithWhite(0.25, 1.0));
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, b.midX(), b.midY());
        cairo_line_to(cr, b.midX(), b.midY() - 3.0 * r);
        cairo_stroke(cr);
        setColor(cr, kPinColor);
        cairo_arc(cr, b.midX(), b.midY() - 3.0 * r, r, 0.0, 2.0 * kPi);
        cairo_fill(cr);
    }
}

// A callout's box with its pointer under the bottom edge, its tip at x, the marker's middle.
void calloutShape(cairo_t* cr, const Rect& r, double radius, double x) {
    // The pointer's half base equals its height, so its base is twice as wide as it is tall.
    constexpr double kHalfBase = CalloutView::kPointerHeight;
    // The corner radius is kept within half the width and half the height so opposite corners do
    // not overlap.
    radius = std::min({radius, r.width() / 2.0, r.height() / 2.0});
    // The tip keeps to the straight part of the bottom edge. The base is held further in so both
    // ends lie between the corners, and the pointer leans when the marker is near a side.
    const double tipX = std::clamp(x, r.minX() + radius, r.maxX() - radius);
    const double baseX = std::clamp(tipX, r.minX() + radius + kHalfBase, r.maxX() - radius - kHalfBase);
    cairo_new_sub_path(cr);
    // Going clockwise on screen from the top-right corner: the bottom-right corner, the pointer
    // from its right end to its left, the bottom-left corner, then the top-left corner.
    cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -kPi / 2.0, 0.0);
    cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0.0, kPi / 2.0);
    // The pointer is drawn only when its base's left end lies right of the bottom-left corner's
    // arc.
    if (baseX - kHalfBase >= r.minX() + radius) {
        cairo_line_to(cr, baseX + kHalfBase, r.maxY());
        cairo_line_to(cr, tipX, r.maxY() + CalloutView::kPointerHeight);
        cairo_line_to(cr, baseX - kHalfBase, r.maxY());
    }
    cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, kPi / 2.0, kPi);
    cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, kPi, 3.0 * kPi / 2.0);
    cairo_close_path(cr);
}

// A callout moves with its marker, and points at it; the platform's callout floats over the map.
void placeCallout(const View& view, ViewPlacement& placement) {
    // Only the first selected annotation's callout is followed. Without a map, a selection, or a
    // view for that annotation, the placement is left unchanged.
    const auto map = std::dynamic_pointer_cast<MapView>(view.superview());
    const auto selected = map ? map->selectedAnnotations() : std::vector<std::shared_ptr<Annotation>>();
    const auto marker = selected.empty() ? nullptr : map->viewForAnnotation(selected.front());
    if (!marker)
        return;
    const Point p = map->convertCoordinateToPoint(selected.front()->coordinate());
    const Rect placedMarker = marker->frame();
    Rect& frame = placement.frame;
    // The callout moves by how far the annotation's current point lies from the middle of the
    // marker's frame. placeMarker gives the marker the same move, so the two keep their offset.
    if (std::isfinite(p.x) && std::isfinite(p.y))
        frame.origin = {frame.minX() + p.x - placedMarker.midX(), frame.minY() + p.y - placedMarker.midY()};
    // The pointer's tip at this x of the callout's bounds.
    const double pointerX = view.bounds().minX() + placedMarker.midX() - view.frame().minX();
    // The outline captures pointerX by value and draws the box with its pointer wherever the
    // callout is drawn.
    placement.outline = [pointerX](cairo_t* cr, const Rect& rect, double radius) {
        calloutShape(cr, rect, radius, pointerX);
    };
    placement.floats = true;
}

} // namespace

ViewPainter mapViewPainter() {
    return {.paintContent = paintMap, .isMoving = mapIsMoving};
}

ViewPainter annotationViewPainter() {
    // Markers are placed at their coordinate on every placement pass, not only when the frame is
    // set.
    return {.place = placeMarker, .paintContent = paintMarker, .standsOffItsFrame = true};
}

ViewPainter calloutViewPainter() {
    // Supplies only placement, including the outline with its pointer.
    return {.place = placeCallout};
}

} // namespace platform
