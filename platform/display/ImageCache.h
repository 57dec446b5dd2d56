#pragma once

#include <map>
#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Image;

// The decoded pixels of the images a painter draws, by file, loaded on first use.
class ImageCache {
public:
    ImageCache() = default;
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The pixels of the image's file, or nothing for a colour image or a file that does not
    // decode (that one is not tried again).
    cairo_surface_t* surfaceFor(const Image& image);

private:
    std::map<std::string, cairo_surface_t*> m_surfaces;
};

} // namespace platform
