#pragma once

#include "platform/display/ImageCache.h"
#include "platform/display/OverlayLayers.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <map>
#include <memory>
#include <string>

typedef struct _cairo cairo_t;

namespace platform {

class Image;
class MapTileLayer;
struct WebPage;

// What the painters of the kinds of views share while a window is painted, kept from frame to
// frame: the pixels' scale, decoded images, map tiles and lines, laid-out web pages. Main thread.
class PaintContext {
public:
    PaintContext();
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    // Device pixels per point of the frame being painted.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

    // Draws the image placed in the rectangle as the content mode says, in the tint if given
    // (its pixels then only mask it).
    void drawImage(cairo_t* cr, const Image& image, const Rect& rect, ContentMode contentMode,
                   const Color* tint, double alpha = 1.0);
    // The page of the web view's HTML, laid out again only when the HTML changes.
    const WebPage& webPageFor(const View& view, const std::string& html);
    MapTileLayer& tiles() { return *m_tiles; }
    const MapTileLayer& tiles() const { return *m_tiles; }
    OverlayLayers& overlays() { return m_overlays; }

private:
    ImageCache m_images;
    OverlayLayers m_overlays;
    std::unique_ptr<MapTileLayer> m_tiles;
    std::map<const View*, std::pair<std::string, std::shared_ptr<WebPage>>> m_pages;
    double m_scale = 1.0;
};

} // namespace platform
