/*
 * Decodes each image file's PNG once with cairo and keeps the surface by path until the cache is
 * destroyed. A file that fails to decode is stored as null, so later calls return null without
 * trying again. The destructor releases every stored surface.
 */
#include "platform/display/ImageCache.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"

#include <cairo.h>

namespace platform {

ImageCache::~ImageCache() {
    for (auto& [path, surface] : m_surfaces)
        if (surface)
            cairo_surface_destroy(surface);
}

cairo_surface_t* ImageCache::surfaceFor(const Image& image) {
    if (!image.path())
        return nullptr;
    const std::string& path = *image.path();
    if (auto it = m_surfaces.find(path); it != m_surfaces.end())
        return it->second;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        Log::write("The image " + path + " does not decode: " +
                   cairo_status_to_string(cairo_surface_status(surface)));
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    // The null entry of a failed file is stored too, so its message is logged once and the file is
    // never decoded again.
    m_surfaces.emplace(path, surface);
    return surface;
}

} // namespace platform
