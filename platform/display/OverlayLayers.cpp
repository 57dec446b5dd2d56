#include "platform/display/OverlayLayers.h"

#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kStrokeRun = 32;
// Beyond this many pixels a layer costs more memory than the stroke saves time.
constexpr double kLargestLayer = 4096.0 * 4096.0;

struct Drawn {
    std::shared_ptr<Polyline> line;
    std::shared_ptr<OverlayRenderer> renderer;
    Color color;
    double width = 0.0;
    double alpha = 0.0;
};

// The lines the map draws, with the looks their renderers give them now.
std::vector<Drawn> drawnLines(const MapView& map) {
    std::vector<Drawn> lines;
    for (const auto& overlay : map.overlays()) {
        const auto renderer = map.rendererForOverlay(overlay);
        const auto polyline = std::dynamic_pointer_cast<PolylineRenderer>(renderer);
        auto line = std::dynamic_pointer_cast<Polyline>(overlay);
        if (!polyline || !line || !polyline->strokeColor() || line->pointCount() == 0)
            continue;
        lines.push_back({std::move(line), renderer, *polyline->strokeColor(), polyline->lineWidth(),
                         std::clamp(renderer->alpha(), 0.0, 1.0)});
    }
    return lines;
}

void stroke(cairo_t* cr, const std::vector<Drawn>& lines, const MapProjection& p, double scale) {
    // Points closer than half a pixel to the last one drawn add nothing to the line.
    const double minStep = 0.5 / scale;
    for (const auto& drawn : lines) {
        cairo_set_source_rgba(cr, drawn.color.red, drawn.color.green, drawn.color.blue,
                              drawn.color.alpha * drawn.alpha);
        cairo_set_line_width(cr, std::max(drawn.width, 1.0 / scale));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        bool started = false;
        double lastX = 0.0;
        double lastY = 0.0;
        int segments = 0;
        const auto& points = drawn.line->coordinates();
        for (size_t i = 0; i < points.size(); ++i) {
            const Point at = p.pointForCoordinate(points[i]);
            const double x = at.x;
            const double y = at.y;
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            if (!started) {
                cairo_move_to(cr, x, y);
                started = true;
            } else if (std::abs(x - lastX) >= minStep || std::abs(y - lastY) >= minStep ||
                       i + 1 == points.size()) {
                cairo_line_to(cr, x, y);
                // A long line that crosses itself is slow to stroke in one piece: it goes in short runs.
                if (++segments == kStrokeRun) {
                    cairo_stroke(cr);
                    cairo_move_to(cr, x, y);
                    segments = 0;
                }
            } else {
                continue;
            }
            lastX = x;
            lastY = y;
        }
        cairo_stroke(cr);
    }
}

bool sameProjection(const MapProjection& a, const MapProjection& b) {
    return a == b;
}

} // namespace

OverlayLayers::~OverlayLayers() {
    for (auto& [map, layer] : m_layers)
        if (layer.surface)
            cairo_surface_destroy(layer.surface);
}

void strokePolylines(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale) {
    stroke(cr, drawnLines(map), projection, scale);
}

void OverlayLayers::paint(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale) {
    const std::vector<Drawn> lines = drawnLines(map);
    if (lines.empty())
        return;
    // The layer holds the map's bounds, its pixels standing on the target's one to one: only a map
    // that clips, is not turned and keeps its scale can use one, and only at the same fraction of a
    // pixel.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const Rect b = map.bounds();
    const double width = std::ceil(b.width() * m.xx + 1.0);
    const double height = std::ceil(b.height() * m.yy + 1.0);
    if (!(map.clipsToBounds() || map.layer().masksToBounds()) || m.xy != 0.0 || m.yx != 0.0 ||
        !(m.xx > 0.0) || !(m.yy > 0.0) || !(width * height <= kLargestLayer)) {
        stroke(cr, lines, projection, scale);
        return;
    }
    double originX = b.minX();
    double originY = b.minY();
    cairo_user_to_device(cr, &originX, &originY);
    const double pixelX = std::floor(originX);
    const double pixelY = std::floor(originY);

    Layer& layer = m_layers[&map];
    layer.painted = true;
    bool same = layer.surface && sameProjection(layer.projection, projection) && layer.bounds == b &&
                layer.scaleX == m.xx && layer.scaleY == m.yy && layer.fractionX == originX - pixelX &&
                layer.fractionY == originY - pixelY && layer.lines.size() == lines.size();
    for (size_t i = 0; same && i < lines.size(); ++i) {
        const Line& kept = layer.lines[i];
        const Drawn& now = lines[i];
        same = kept.overlay.lock() == now.line && kept.renderer.lock() == now.renderer &&
               kept.color == now.color && kept.width == now.width && kept.alpha == now.alpha;
    }
    if (!same) {
        if (layer.surface)
            cairo_surface_destroy(layer.surface);
        layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
        layer.projection = projection;
        layer.bounds = b;
        layer.scaleX = m.xx;
        layer.scaleY = m.yy;
        layer.fractionX = originX - pixelX;
        layer.fractionY = originY - pixelY;
        layer.lines.clear();
        for (const auto& drawn : lines)
            layer.lines.push_back({drawn.line, drawn.renderer, drawn.color, drawn.width, drawn.alpha});
        // The same strokes at the same places in pixels as straight into the target.
        cairo_t* lcr = cairo_create(layer.surface);
        cairo_translate(lcr, layer.fractionX, layer.fractionY);
        cairo_scale(lcr, m.xx, m.yy);
        cairo_translate(lcr, -b.minX(), -b.minY());
        stroke(lcr, lines, projection, scale);
        cairo_destroy(lcr);
        cairo_surface_flush(layer.surface);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, layer.surface, pixelX, pixelY);
    cairo_rectangle(cr, pixelX, pixelY, width, height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void OverlayLayers::endFrame() {
    for (auto it = m_layers.begin(); it != m_layers.end();) {
        if (!it->second.painted) {
            if (it->second.surface)
                cairo_surface_destroy(it->second.surface);
            it = m_layers.erase(it);
        } else {
            it->second.painted = false;
            ++it;
        }
    }
}

} // namespace platform
