#pragma once

#include "platform/display/TileDiskCache.h"
#include "platform/display/TileMath.h"
#include "platform/foundation/RunLoop.h"

#include <cstddef>
#include <memory>

typedef struct _cairo cairo_t;

namespace platform {

class MapView;

// The raster tiles under a map's overlays and annotations: the tiles of the map's type that cover
// the region it shows, at the zoom that fits its scale. A tile not at hand leaves the plain
// backdrop and is asked for: first from the disk cache, then from its server through the HTTP
// client, a few at a time, nearest the centre first. A tile that leaves the view before it
// arrives is cancelled; arrivals mark the maps that wanted them for display, so the front end
// paints once per frame however many arrive. A tile that fails is not asked for again until its
// retry time, which doubles with each failure. A tile is taken only when it is a PNG image of the
// size its source serves, read from its header before it is decoded, and no larger in bytes than
// the disk cache keeps; anything else fails as a tile that did not come, and only a tile taken is
// kept on disk. The decoded tiles held are bounded in bytes: the least recently drawn go first.
// Main thread, as the painter is.
class MapTileLayer {
public:
    explicit MapTileLayer(std::shared_ptr<TileDiskCache> cache = std::make_shared<TileDiskCache>(),
                          size_t memoryBytes = kMemoryBytes);
    ~MapTileLayer();
    MapTileLayer(const MapTileLayer&) = delete;
    MapTileLayer& operator=(const MapTileLayer&) = delete;

    // Brackets one painted frame: the tiles that no map of the frame showed are cancelled at its end.
    void beginFrame();
    void endFrame();
    // Paints the map's tiles in its bounds (cr in the map's coordinates, in points) at the pixel
    // scale. False when the map's type has no tile source.
    bool paint(cairo_t* cr, const MapView& map, double scale);
    // Whether tiles that were asked for are still on their way.
    bool isLoading() const;

    static constexpr int kMaximumFetches = 4;
    // The decoded tiles held, in bytes: 256 tiles of 256 pixels, 64 of 512.
    static constexpr size_t kMemoryBytes = size_t(64) << 20;
    static constexpr double kRequestTimeout = 20.0;
    static constexpr double kFirstRetrySeconds = 15.0;
    static constexpr double kLongestRetrySeconds = 600.0;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
