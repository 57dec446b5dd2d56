/*
 * Holds what the painters share between frames. The constructor makes the map tile layer.
 * drawImage takes a decoded surface from the image cache and scales it into the rectangle its
 * content mode gives. webPageFor keeps one laid-out page per view and builds it again only when
 * the view's HTML differs from the HTML kept with it.
 */
#include "platform/display/PaintContext.h"

#include "platform/display/MapTileLayer.h"
#include "platform/display/PaintTools.h"
#include "platform/display/WebPage.h"
#include "platform/ui/Image.h"

#include <cairo.h>

#include <algorithm>

namespace platform {

namespace {

// A rectangle of the size placed in the bounds as the content mode says.
Rect placed(Size size, const Rect& b, ContentMode mode) {
    // A size with no area cannot be scaled or centred, so the whole bounds are used.
    if (size.width <= 0.0 || size.height <= 0.0)
        return b;
    switch (mode) {
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        const double sx = b.width() / size.width;
        const double sy = b.height() / size.height;
        // A 100x50 image in 200x200 bounds gives sx 2 and sy 4: fit takes 2 (200x100, centred at y
        // 50), while fill takes 4 (400x200, reaching 100 points past each side).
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
    // Any other mode fills the bounds, stretching the image to them.
    default:
        return b;
    }
}

} // namespace

PaintContext::PaintContext() : m_tiles(std::make_unique<MapTileLayer>()) {}
PaintContext::~PaintContext() = default;

void PaintContext::drawImage(cairo_t* cr, const Image& image, const Rect& rect, ContentMode contentMode,
                             const Color* tint, double alpha) {
    // A fill colour makes the image a flat rectangle in the tint or that colour, and no surface is
    // looked up.
    if (const auto& fill = image.fillColor()) {
        paint::fillRect(cr, rect, tint ? *tint : *fill);
        return;
    }
    cairo_surface_t* surface = m_images.surfaceFor(image);
    if (!surface)
        return;
    const double pixelWidth = cairo_image_surface_get_width(surface);
    const double pixelHeight = cairo_image_surface_get_height(surface);
    if (pixelWidth <= 0.0 || pixelHeight <= 0.0)
        return;
    Size size = image.size();
    // With no size given, pixels over the image's scale give points: 200 pixels at scale 2 are 100
    // points.
    if (size.width <= 0.0 || size.height <= 0.0)
        size = {pixelWidth / image.scale(), pixelHeight / image.scale()};
    const Rect dest = placed(size, rect, contentMode);
    if (dest.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dest.minX(), dest.minY(), dest.width(), dest.height());
    // The clip keeps the padded pattern within dest, and the scale maps the surface's pixels onto
    // dest.
    cairo_clip(cr);
    cairo_translate(cr, dest.minX(), dest.minY());
    cairo_scale(cr, dest.width() / pixelWidth, dest.height() / pixelHeight);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // Padding repeats the edge pixels, so filtering at the border does not fade into transparency.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
    // With a tint, the image's alpha only masks the tint colour.
    if (tint) {
        paint::setColor(cr, *tint, alpha);
        cairo_mask(cr, pattern);
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

const WebPage& PaintContext::webPageFor(const View& view, const std::string& html) {
    auto& entry = m_pages[&view];
    if (!entry.second || entry.first != html) {
        entry.first = html;
        entry.second = std::make_shared<WebPage>(WebPage::fromHTML(html));
    }
    return *entry.second;
}

} // namespace platform
