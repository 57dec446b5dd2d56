#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MapGeometry.h"

#include <map>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class MapView;
class Overlay;
class OverlayRenderer;
class Polyline;

// The lines drawn over each map, kept as pixels between frames. A long track is slow to stroke, and
// most frames show it unchanged (a marker moved, a label changed, a toast faded) or only moved
// (the map pans), so each line's coverage is drawn into a mask a margin larger than the map and put
// back while the scale, the lines and their renderers' looks stay the same and the map has moved by
// whole pixels within the margin. While the map zooms or moves by parts of a pixel, every frame
// draws anew and the margin is left out. A mask is drawn anew from the line reduced to the points that
// change a pixel at the scale (kept per scale until the line changes), leaving out what lies
// outside the mask.
class OverlayLayers {
public:
    OverlayLayers();
    ~OverlayLayers();
    OverlayLayers(const OverlayLayers&) = delete;
    OverlayLayers& operator=(const OverlayLayers&) = delete;

    // Paints the map's polylines; cr's user space is the map's bounds in points.
    void paint(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale);
    // Forgets the layers of the maps and the lines not painted since the last call; once per frame.
    void endFrame();

    // How far past the map's edges a mask reaches, in points.
    static constexpr double kMargin = 48.0;
    // How far from the full line, in pixels, the reduced one may stray at its coarsest (half a
    // pixel, as the direct stroke leaves out points within half a pixel of the last); closer in
    // than the scale it was reduced for, it strays less.
    static constexpr double kTolerance = 0.5;

private:
    struct Line {
        std::weak_ptr<Overlay> overlay;
        std::weak_ptr<OverlayRenderer> renderer;
        Color color;
        double width = 0.0;
        double alpha = 0.0;
    };
    struct Layer {
        std::vector<Line> lines;
        std::vector<cairo_surface_t*> masks;
        // Device pixels per unit of the Mercator world, and where its origin stood when drawn.
        double scaleX = 0.0;
        double scaleY = 0.0;
        double originX = 0.0;
        double originY = 0.0;
        // The part of the masks drawn, in device pixels: the map and, unless it was moving, the margin.
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        bool painted = false;
    };
    struct Track;

    const std::vector<Point>& reducedLine(const std::shared_ptr<Polyline>& line, double pixelsPerUnit);

    std::map<const MapView*, Layer> m_layers;
    std::map<const Polyline*, std::unique_ptr<Track>> m_tracks;
    std::vector<Point> m_points;
};

// Strokes the map's polylines by their renderers straight into cr, every point of them.
void strokePolylines(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale);

} // namespace platform
