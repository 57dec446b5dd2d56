#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <cstdint>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// The pixels of a painted frame, at the screen's scale: what a window front end puts on screen
// and what a snapshot writes. Premultiplied 32-bit ARGB in native byte order, as cairo keeps them.
class Bitmap {
public:
    // A transparent bitmap of the size in points at the scale (pixels = points x scale, rounded).
    Bitmap(Size points, double scale);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    double scale() const { return m_scale; }
    Size size() const { return {m_width / m_scale, m_height / m_scale}; }

    // The colour of the pixel under a point (in points), not premultiplied; transparent outside.
    Color colorAt(Point point) const;
    Color pixelColor(int x, int y) const;
    // 0xRRGGBBAA of the pixel under the point.
    uint32_t rgbaAt(Point point) const;

    bool samePixels(const Bitmap& other) const;
    // Writes a PNG file; false (and the reason in error) when it cannot.
    bool writePNG(const std::string& path, std::string* error = nullptr) const;

    // For painters and window front ends.
    cairo_surface_t* surface() const { return m_surface; }
    const unsigned char* data() const;
    int stride() const;

private:
    int m_width;
    int m_height;
    double m_scale;
    cairo_surface_t* m_surface;
};

} // namespace platform
