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

// The lines drawn over each map, kept as pixels between frames. A long track is slow to stroke and
// most frames show it unchanged (a marker moved, a label changed, a toast faded), so its pixels
// are stroked once into a layer and put back while the projection, the lines, their renderers'
// looks and the pixel grid under the map stay the same.
class OverlayLayers {
public:
    OverlayLayers() = default;
    ~OverlayLayers();
    OverlayLayers(const OverlayLayers&) = delete;
    OverlayLayers& operator=(const OverlayLayers&) = delete;

    // Paints the map's polylines; cr's user space is the map's bounds in points.
    void paint(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale);
    // Forgets the layers of the maps not painted since the last call; once per frame.
    void endFrame();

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
        MapProjection projection;
        Rect bounds;
        double scaleX = 0.0;
        double scaleY = 0.0;
        double fractionX = 0.0;
        double fractionY = 0.0;
        cairo_surface_t* surface = nullptr;
        bool painted = false;
    };

    std::map<const MapView*, Layer> m_layers;
};

// Strokes the map's polylines by their renderers straight into cr.
void strokePolylines(cairo_t* cr, const MapView& map, const MapProjection& projection, double scale);

} // namespace platform
