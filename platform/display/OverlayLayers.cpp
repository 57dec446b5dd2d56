#include "platform/display/OverlayLayers.h"

#include "platform/display/LineRaster.h"

#include "platform/ui/MapView.h"
#include "platform/ui/Polyline.h"
#include "platform/ui/PolylineRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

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
        // A line that shows nothing is not drawn.
        if (!polyline || !line || !polyline->strokeColor() || line->pointCount() == 0 ||
            !(polyline->strokeColor()->alpha * renderer->alpha() > 0.0))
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

} // namespace

struct OverlayLayers::Track {
    std::weak_ptr<Polyline> line;
    // The line's points in the Mercator world, those that are not on the earth left out.
    std::vector<Point> world;
    // The line reduced for scales of a power of two pixels per unit, by that power.
    std::map<int, std::vector<Point>> reduced;
    bool used = false;
};

OverlayLayers::OverlayLayers() = default;

OverlayLayers::~OverlayLayers() {
    for (auto& [map, layer] : m_layers)
        for (cairo_surface_t* mask : layer.masks)
            cairo_surface_destroy(mask);
}

void strokePolylines(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale) {
    stroke(cr, drawnLines(map), projection, scale);
}

const std::vector<Point>& OverlayLayers::reducedLine(const std::shared_ptr<Polyline>& line,
                                                     double pixelsPerUnit) {
    auto& slot = m_tracks[line.get()];
    if (!slot || slot->line.lock() != line) {
        slot = std::make_unique<Track>();
        slot->line = line;
        slot->world.reserve(line->pointCount());
        for (const Coordinate& c : line->coordinates()) {
            const Point p{mercatorX(c.longitude), mercatorY(c.latitude)};
            if (std::isfinite(p.x) && std::isfinite(p.y))
                slot->world.push_back(p);
        }
    }
    Track& track = *slot;
    track.used = true;
    // Reduced for the next power of two above the scale, a line strays at most the tolerance at
    // this scale and half of it at the power below; zooming within the octave keeps it.
    const int level = int(std::floor(std::log2(pixelsPerUnit))) + 1;
    auto found = track.reduced.find(level);
    if (found == track.reduced.end()) {
        const double tolerance = kTolerance / std::ldexp(1.0, level);
        std::vector<Point> points;
        for (uint32_t i : simplifiedLine(track.world, tolerance))
            points.push_back(track.world[i]);
        found = track.reduced.emplace(level, std::move(points)).first;
        // A few octaves are kept for a wheel that zooms back and forth.
        constexpr size_t kKeptLevels = 4;
        while (track.reduced.size() > kKeptLevels) {
            auto farthest = track.reduced.begin();
            for (auto it = track.reduced.begin(); it != track.reduced.end(); ++it)
                if (std::abs(it->first - level) > std::abs(farthest->first - level))
                    farthest = it;
            track.reduced.erase(farthest);
        }
        found = track.reduced.find(level);
    }
    return found->second;
}

void OverlayLayers::paint(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale) {
    const std::vector<Drawn> lines = drawnLines(map);
    if (lines.empty())
        return;
    // A mask's pixels stand on the target's one to one, at the same scale both ways: only a map
    // that clips and is not turned can use one.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const Rect b = map.bounds();
    const double margin = kMargin * m.xx;
    // Room for the map's pixels and the margin on either side, however the map falls on the pixels.
    const double width = std::ceil(b.width() * m.xx) + 2.0 * std::ceil(margin) + 4.0;
    const double height = std::ceil(b.height() * m.yy) + 2.0 * std::ceil(margin) + 4.0;
    if (!(map.clipsToBounds() || map.layer().masksToBounds()) || m.xy != 0.0 || m.yx != 0.0 ||
        !(m.xx > 0.0) || m.yy != m.xx || !(width * height <= kLargestLayer) || !(projection.scale > 0.0) ||
        !std::isfinite(projection.scale)) {
        stroke(cr, lines, projection, scale);
        return;
    }
    // Where the world's origin and the map's corner fall on the device now.
    double originX = projection.x0;
    double originY = projection.y0;
    cairo_user_to_device(cr, &originX, &originY);
    const double unitX = projection.scale * m.xx;
    const double unitY = projection.scale * m.yy;
    double cornerX = b.minX();
    double cornerY = b.minY();
    cairo_user_to_device(cr, &cornerX, &cornerY);
    const int viewLeft = int(std::floor(cornerX));
    const int viewTop = int(std::floor(cornerY));
    const int viewRight = int(std::ceil(cornerX + b.width() * m.xx));
    const int viewBottom = int(std::ceil(cornerY + b.height() * m.yy));

    Layer& layer = m_layers[&map];
    layer.painted = true;
    // A pan by whole pixels moves the kept masks; anything else draws them anew.
    const double shiftX = originX - layer.originX;
    const double shiftY = originY - layer.originY;
    const double dx = std::round(shiftX);
    const double dy = std::round(shiftY);
    bool same = !layer.masks.empty() && layer.scaleX == unitX && layer.scaleY == unitY &&
                std::abs(shiftX - dx) < 1e-6 && std::abs(shiftY - dy) < 1e-6 && layer.left + dx <= viewLeft &&
                layer.top + dy <= viewTop && layer.left + dx + layer.width >= viewRight &&
                layer.top + dy + layer.height >= viewBottom && layer.lines.size() == lines.size();
    for (size_t i = 0; same && i < lines.size(); ++i) {
        const Line& kept = layer.lines[i];
        const Drawn& now = lines[i];
        same = kept.overlay.lock() == now.line && kept.renderer.lock() == now.renderer &&
               kept.color == now.color && kept.width == now.width && kept.alpha == now.alpha;
    }
    if (!same) {
        const int maskWidth = int(width);
        const int maskHeight = int(height);
        const bool fits = !layer.masks.empty() &&
                          cairo_image_surface_get_width(layer.masks[0]) == maskWidth &&
                          cairo_image_surface_get_height(layer.masks[0]) == maskHeight;
        if (!fits || layer.masks.size() != lines.size()) {
            for (cairo_surface_t* mask : layer.masks)
                cairo_surface_destroy(mask);
            layer.masks.clear();
            for (size_t i = 0; i < lines.size(); ++i)
                layer.masks.push_back(cairo_image_surface_create(CAIRO_FORMAT_A8, maskWidth, maskHeight));
        }
        // While the scale changes or the map moves by parts of a pixel, each frame draws anew: the
        // margin would only cost time. It is drawn for a still map and for pans by whole pixels.
        const bool moving =
            layer.scaleX != 0.0 && (layer.scaleX != unitX || layer.scaleY != unitY ||
                                    std::abs(shiftX - dx) >= 1e-6 || std::abs(shiftY - dy) >= 1e-6);
        const int reach = moving ? 0 : int(std::ceil(margin));
        layer.width = viewRight - viewLeft + 2 * reach + 2;
        layer.height = viewBottom - viewTop + 2 * reach + 2;
        layer.left = viewLeft - reach - 1;
        layer.top = viewTop - reach - 1;
        layer.scaleX = unitX;
        layer.scaleY = unitY;
        layer.originX = originX;
        layer.originY = originY;
        layer.lines.clear();
        for (size_t i = 0; i < lines.size(); ++i) {
            const Drawn& drawn = lines[i];
            layer.lines.push_back({drawn.line, drawn.renderer, drawn.color, drawn.width, drawn.alpha});
            cairo_surface_t* mask = layer.masks[i];
            cairo_surface_flush(mask);
            uint8_t* data = cairo_image_surface_get_data(mask);
            const int stride = cairo_image_surface_get_stride(mask);
            std::fill(data, data + size_t(stride) * size_t(maskHeight), uint8_t(0));
            const auto& reduced = reducedLine(drawn.line, std::max(unitX, unitY));
            m_points.resize(reduced.size());
            const double offsetX = originX - layer.left;
            const double offsetY = originY - layer.top;
            for (size_t k = 0; k < reduced.size(); ++k)
                m_points[k] = {offsetX + reduced[k].x * unitX, offsetY + reduced[k].y * unitY};
            const double lineWidth = std::max(drawn.width, 1.0 / scale) * m.xx;
            rasterizeLine(data, stride, layer.width, layer.height, m_points.data(), m_points.size(),
                          lineWidth / 2.0);
            cairo_surface_mark_dirty(mask);
        }
    } else {
        for (const Drawn& drawn : lines)
            if (auto found = m_tracks.find(drawn.line.get()); found != m_tracks.end())
                found->second->used = true;
    }
    const double maskX = layer.left + (originX - layer.originX);
    const double maskY = layer.top + (originY - layer.originY);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, viewLeft, viewTop, viewRight - viewLeft, viewBottom - viewTop);
    cairo_clip(cr);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Drawn& drawn = lines[i];
        cairo_set_source_rgba(cr, drawn.color.red, drawn.color.green, drawn.color.blue,
                              drawn.color.alpha * drawn.alpha);
        cairo_mask_surface(cr, layer.masks[i], std::round(maskX), std::round(maskY));
    }
    cairo_restore(cr);
}

void OverlayLayers::endFrame() {
    for (auto it = m_layers.begin(); it != m_layers.end();) {
        if (!it->second.painted) {
            for (cairo_surface_t* mask : it->second.masks)
                cairo_surface_destroy(mask);
            it = m_layers.erase(it);
        } else {
            it->second.painted = false;
            ++it;
        }
    }
    for (auto it = m_tracks.begin(); it != m_tracks.end();) {
        if (!it->second->used || it->second->line.expired()) {
            it = m_tracks.erase(it);
        } else {
            it->second->used = false;
            ++it;
        }
    }
}

} // namespace platform
