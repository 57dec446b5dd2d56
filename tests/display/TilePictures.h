#pragma once

// PNG pictures for the tile servers of tests: an honest tile of one colour, and what a hostile
// server sends instead.
#include "platform/ui/Color.h"

#include <cairo.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace tilepictures {

inline cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A picture of the size in one colour, as cairo writes it.
inline std::string filled(int width, int height, const platform::Color& color) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendTo, &png);
    cairo_surface_destroy(surface);
    return png;
}

inline void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(value >> shift & 0xff));
}

inline void appendChunk(std::string& out, const char* type, const std::string& data) {
    appendBigEndian(out, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendBigEndian(out,
                    uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A whole black picture of any size, one bit a pixel: a few bytes of PNG for each megabyte of
// pixels it unpacks to. With rows below the height, the data ends early, as a cut-off file does.
inline std::string black(uint32_t width, uint32_t height, uint32_t rows = UINT32_MAX) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5); // 1 bit grey, deflate, no interlace
    appendChunk(png, "IHDR", header);

    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    const std::string row((width + 7) / 8 + 1, '\0'); // the filter byte, then the pixels
    std::string data;
    char out[1 << 16];
    const uint32_t written = rows < height ? rows : height;
    for (uint32_t y = 0; y <= written; ++y) {
        const bool last = y == written;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            data.append(out, sizeof out - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", "");
    return png;
}

} // namespace tilepictures
