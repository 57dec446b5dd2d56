/*
 * Wraps a cairo ARGB32 image surface sized from points times scale, and reads its pixels back as
 * colours by pixel or by point (unpremultiplied), compares whole frames and writes PNG files.
 * Every pixel read goes through data(), which flushes the surface first so that cairo drawing
 * still pending shows in the raw bytes.
 */
#include "platform/display/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

// Each side is rounded and kept at least one pixel, so 10.3 points at scale 2 gives 21 pixels; a
// scale of zero or less is stored as 1.
Bitmap::Bitmap(Size points, double scale)
    : m_width(std::max(1, int(std::lround(points.width * scale)))),
      m_height(std::max(1, int(std::lround(points.height * scale)))), m_scale(scale > 0.0 ? scale : 1.0),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_width, m_height)) {}

Bitmap::~Bitmap() {
    cairo_surface_destroy(m_surface);
}

const unsigned char* Bitmap::data() const {
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

int Bitmap::stride() const {
    return cairo_image_surface_get_stride(m_surface);
}

Color Bitmap::pixelColor(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Color::clearColor();
    uint32_t argb = 0;
    // Rows lie stride bytes apart, which can exceed width times 4; each pixel is one native-order
    // 32-bit word, so alpha is its top byte.
    std::memcpy(&argb, data() + size_t(y) * size_t(stride()) + size_t(x) * 4, 4);
    const double a = double((argb >> 24) & 0xFF) / 255.0;
    if (a <= 0.0)
        return Color::clearColor();
    // Channels are stored premultiplied, so dividing by alpha recovers the colour, capped at 1
    // against rounding: alpha 128 with red 64 gives red 0.5.
    auto channel = [&](int shift) { return std::min(1.0, double((argb >> shift) & 0xFF) / 255.0 / a); };
    return Color::colorWithRed(channel(16), channel(8), channel(0), a);
}

Color Bitmap::colorAt(Point point) const {
    // Points map to pixels by scaling and flooring, so at scale 2 the point (1.7, 0) reads pixel
    // (3, 0).
    return pixelColor(int(std::floor(point.x * m_scale)), int(std::floor(point.y * m_scale)));
}

uint32_t Bitmap::rgbaAt(Point point) const {
    const Color c = colorAt(point);
    auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return byte(c.red) << 24 | byte(c.green) << 16 | byte(c.blue) << 8 | byte(c.alpha);
}

bool Bitmap::samePixels(const Bitmap& other) const {
    if (m_width != other.m_width || m_height != other.m_height)
        return false;
    const unsigned char* mine = data();
    const unsigned char* theirs = other.data();
    // Only width times 4 bytes of each row are compared, so row padding never counts and the two
    // strides may differ.
    for (int y = 0; y < m_height; ++y)
        if (std::memcmp(mine + size_t(y) * size_t(stride()), theirs + size_t(y) * size_t(other.stride()),
                        size_t(m_width) * 4) != 0)
            return false;
    return true;
}

bool Bitmap::writePNG(const std::string& path, std::string* error) const {
    cairo_surface_flush(m_surface);
    const cairo_status_t status = cairo_surface_write_to_png(m_surface, path.c_str());
    // The reason is stored only on failure and only when an error string was given.
    if (status != CAIRO_STATUS_SUCCESS && error)
        *error = cairo_status_to_string(status);
    return status == CAIRO_STATUS_SUCCESS;
}

} // namespace platform
