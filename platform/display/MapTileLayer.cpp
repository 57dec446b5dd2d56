/*
 * Draws the map tiles for maps frame by frame. Each paint asks for the tiles covering the view at
 * a zoom fitted to its scale, draws those held in memory, and lets a larger held tile stand in for
 * the rest. A missing tile moves through a slot: read from the disk cache in the background,
 * queued, fetched over HTTP a limited number at a time in the order asked, decoded and stored in
 * the background, or failed with a doubling wait before it can be asked for again. Arriving tiles
 * enter a memory cache bounded in bytes that evicts the least recently drawn, and mark the frame's
 * maps for display. Results of background work and fetches reach the state only through weak
 * references, so they are dropped once it is gone.
 */
#include "platform/display/MapTileLayer.h"

#include "platform/display/TileSources.h"
#include "platform/foundation/Clock.h"
#include "platform/net/HTTPRequestOperation.h"
#include "platform/net/URL.h"
#include "platform/net/URLRequest.h"
#include "platform/ui/MapView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

namespace {

// A tile of one source.
struct SourcedTile {
    std::string source;
    TileKey key;

    // Ordered by source and then by key, so one map holds the tiles of all sources.
    friend auto operator<=>(const SourcedTile&, const SourcedTile&) = default;
};

using SurfacePtr = std::shared_ptr<cairo_surface_t>;

// How many zoom levels up a tile that is not at hand may be stood in for by a larger one.
constexpr int kStandInLevels = 4;

struct PNGReader {
    // The bytes are not owned: they must outlive the decoding that reads through this cursor.
    const std::string* bytes;
    size_t at = 0;
};

cairo_status_t readPNG(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<PNGReader*>(closure);
    // A read past the end fails instead of copying fewer bytes. at never exceeds the size, so the
    // subtraction cannot wrap.
    if (reader->bytes->size() - reader->at < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, reader->bytes->data() + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The width and height a PNG's header declares, or nothing for bytes that are no PNG image.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(const std::string& bytes) {
    // The signature, then the header chunk: its length (13), its type, width and height.
    static constexpr unsigned char kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                               0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // 24 bytes are needed: the 16 checked here, then the width and the height.
    if (bytes.size() < sizeof kStart + 8 || std::memcmp(bytes.data(), kStart, sizeof kStart) != 0)
        return std::nullopt;
    // Reads the 32-bit big-endian number at the offset.
    auto bigEndian = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return std::pair{bigEndian(sizeof kStart), bigEndian(sizeof kStart + 4)};
}

// The picture of a tile, or nothing for bytes that are not a PNG image of the tile size. The
// header is read first: a picture that declares another size is never decoded, so a server
// cannot make the app hold a picture of any size it likes.
SurfacePtr decodeTile(const std::string& bytes, int tileSize) {
    // Oversized bytes are refused before anything is read.
    if (bytes.size() > TileDiskCache::kMaximumTileBytes)
        return nullptr;
    const auto declared = pngSize(bytes);
    if (!declared || declared->first != uint32_t(tileSize) || declared->second != uint32_t(tileSize))
        return nullptr;
    PNGReader reader{&bytes};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPNG, &reader);
    // result owns the surface on every path, so a failed decode is destroyed on return.
    SurfacePtr result(surface, cairo_surface_destroy);
    // The decoded size is checked as well, not only the size the header declared.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(surface) != tileSize ||
        cairo_image_surface_get_height(surface) != tileSize)
        return nullptr;
    return result;
}

// The bytes a decoded tile holds.
size_t bytesOf(const SurfacePtr& surface) {
    // Stride times height: what the memory budget counts for a tile.
    return size_t(cairo_image_surface_get_stride(surface.get())) *
           size_t(cairo_image_surface_get_height(surface.get()));
}

// Floor division, for tile columns west of the antimeridian.
int floorShift(int value, int levels) {
    // For -1 shifted by 1 this gives -1, and for -3 by 1 it gives -2, floor(-1.5), where a plain
    // shift of a negative value would not be relied on.
    return value >= 0 ? value >> levels : -((-value - 1) >> levels) - 1;
}

} // namespace

struct MapTileLayer::State : std::enable_shared_from_this<MapTileLayer::State> {
    // A slot exists only while a tile is missing. Reading covers a disk read or a decode in
    // progress, Queued waits for a free fetch, and Failed waits until retryAt.
    struct Slot {
        enum class Phase { Reading, Queued, Fetching, Failed };
        Phase phase = Phase::Reading;
        std::shared_ptr<HTTPRequestOperation> operation;
        int failures = 0;
        double retryAt = 0.0;
    };
    struct MemoryTile {
        SurfacePtr surface;
        // The number of the frame that last drew the tile, used for eviction.
        uint64_t lastUse = 0;
        size_t bytes = 0;
    };

    std::shared_ptr<TileDiskCache> cache;
    std::map<SourcedTile, Slot> slots;
    std::map<SourcedTile, MemoryTile> memory;
    // The sum of the held tiles' bytes.
    size_t memoryBytes = 0;
    size_t memoryBudget = kMemoryBytes;
    // Incremented by each beginFrame. Tiles drawn in the current frame carry this number and are
    // never evicted.
    uint64_t frame = 0;
    // Whether a caller opened a frame. paint opens and closes its own when none is open.
    bool inFrame = false;
    // The tiles the maps of the last frame showed, nearest their centres first.
    std::vector<SourcedTile> wanted;
    // Mirrors wanted for lookups, and keeps a tile from being listed twice.
    std::set<SourcedTile> wantedSet;
    // The maps of the last frame, marked for display when a tile arrives.
    std::vector<std::weak_ptr<const View>> maps;
    DelayedCall retryTimer;
    // Infinity while no retry timer is pending.
    double retryTimerAt = std::numeric_limits<double>::infinity();

    // A new tile gets a Reading slot and a disk read. A failed tile past its wait goes back to
    // Queued for the next pump. Any other slot is left as it is.
    void want(const SourcedTile& tile) {
        if (wantedSet.insert(tile).second)
            wanted.push_back(tile);
        auto it = slots.find(tile);
        if (it == slots.end()) {
            slots[tile].phase = Slot::Phase::Reading;
            readFromDisk(tile);
        } else if (it->second.phase == Slot::Phase::Failed && Clock::current().now() >= it->second.retryAt) {
            it->second.phase = Slot::Phase::Queued;
        }
    }

    void readFromDisk(const SourcedTile& tile) {
        // The background task holds the disk cache itself but only a weak reference to the state.
        dispatchGlobal([weak = weak_from_this(), cache = cache, tile] {
            SurfacePtr surface;
            if (auto bytes = cache->read(tile.source, tile.key)) {
                surface = decodeTile(*bytes, TileSources::tileSizeFor(tile.source));
                // What is no tile of the source now is not read again on each start.
                if (!surface)
                    cache->remove(tile.source, tile.key);
            }
            dispatchMain([weak, tile, surface] {
                if (auto state = weak.lock())
                    state->readDone(tile, surface);
            });
        });
    }

    void readDone(const SourcedTile& tile, const SurfacePtr& surface) {
        auto it = slots.find(tile);
        // A result for a slot that is no longer reading is ignored.
        if (it == slots.end() || it->second.phase != Slot::Phase::Reading)
            return;
        if (surface) {
            slots.erase(it);
            arrived(tile, surface);
        } else if (wantedSet.count(tile)) {
            it->second.phase = Slot::Phase::Queued;
            pump();
        } else {
            slots.erase(it);
        }
    }

    void pump() {
        // Counting the running fetches lets pump fill only the free places.
        int fetching = 0;
        for (const auto& [tile, slot] : slots)
            if (slot.phase == Slot::Phase::Fetching)
                ++fetching;
        // Tiles earlier in the wanted list start first; tiles not wanted this frame never start.
        for (const auto& tile : wanted) {
            if (fetching >= kMaximumFetches)
                break;
            auto it = slots.find(tile);
            if (it != slots.end() && it->second.phase == Slot::Phase::Queued) {
                fetch(tile, it->second);
                ++fetching;
            }
        }
    }

    void fetch(const SourcedTile& tile, Slot& slot) {
        auto url = URL::URLWithString(TileSources::urlFor(tile.source, tile.key));
        // A URL that does not form counts as a failure, with its wait, and sends nothing.
        if (!url) {
            failed(slot);
            return;
        }
        URLRequest request(std::move(*url), URLRequestCachePolicy::UseProtocolCachePolicy, kRequestTimeout);
        auto operation = std::make_shared<HTTPRequestOperation>(std::move(request));
        // A tile is small; a larger answer is refused as it arrives, not held whole first.
        operation->setMaximumResponseLength(TileDiskCache::kMaximumTileBytes);
        // Both callbacks reach the state through this weak reference.
        std::weak_ptr<State> weak = weak_from_this();
        operation->setCompletionBlockWithSuccess(
            [weak, tile](const std::shared_ptr<HTTPRequestOperation>& op, const ResponseObject&) {
                if (auto state = weak.lock())
                    state->fetched(tile, op);
            },
            [weak, tile](const std::shared_ptr<HTTPRequestOperation>& op, const ErrorPtr&) {
                if (auto state = weak.lock())
                    state->fetchFailed(tile, op);
            });
        slot.phase = Slot::Phase::Fetching;
        // The operation is kept so slotOf can tell whether a callback belongs to this fetch.
        slot.operation = operation;
        operation->start();
    }

    // The slot of the tile when the operation is still the one it waits for.
    Slot* slotOf(const SourcedTile& tile, const std::shared_ptr<HTTPRequestOperation>& op) {
        auto it = slots.find(tile);
        // A slot that is gone, in another phase, or holding another operation was dropped or
        // restarted, so a late answer is ignored.
        if (it == slots.end() || it->second.phase != Slot::Phase::Fetching || it->second.operation != op)
            return nullptr;
        return &it->second;
    }

    void fetched(const SourcedTile& tile, const std::shared_ptr<HTTPRequestOperation>& op) {
        Slot* slot = slotOf(tile, op);
        if (!slot)
            return;
        slot->operation.reset();
        // Back to Reading while the background decodes. pump no longer counts the tile, and
        // endFrame does not drop it.
        slot->phase = Slot::Phase::Reading;
        auto bytes = op->responseData();
        dispatchGlobal([weak = weak_from_this(), cache = cache, tile, bytes = std::move(bytes)] {
            // Missing response data decodes to null and is treated as a failure.
            SurfacePtr surface = bytes ? decodeTile(*bytes, TileSources::tileSizeFor(tile.source)) : nullptr;
            // Only bytes that decode as a tile are written to the disk cache.
            if (surface)
                cache->store(tile.source, tile.key, *bytes);
            dispatchMain([weak, tile, surface] {
                if (auto state = weak.lock())
                    state->decoded(tile, surface);
            });
        });
        pump();
    }

    void decoded(const SourcedTile& tile, const SurfacePtr& surface) {
        auto it = slots.find(tile);
        if (it == slots.end() || it->second.phase != Slot::Phase::Reading)
            return;
        // An answer that does not decode counts as a failure, like a network error.
        if (!surface) {
            failed(it->second);
            return;
        }
        slots.erase(it);
        arrived(tile, surface);
    }

    void fetchFailed(const SourcedTile& tile, const std::shared_ptr<HTTPRequestOperation>& op) {
        Slot* slot = slotOf(tile, op);
        if (!slot)
            return;
        slot->operation.reset();
        failed(*slot);
        pump();
    }

    void failed(Slot& slot) {
        slot.phase = Slot::Phase::Failed;
        ++slot.failures;
        // The first failure waits kFirstRetrySeconds, the second twice that, the third four times,
        // up to kLongestRetrySeconds. The exponent stops at 16.
        const double wait = std::min(kFirstRetrySeconds * std::ldexp(1.0, std::min(slot.failures - 1, 16)),
                                     kLongestRetrySeconds);
        slot.retryAt = Clock::current().now() + wait;
        scheduleRetry();
    }

    // One timer for the soonest retry: the maps are painted again then and ask for their tiles.
    void scheduleRetry() {
        const double now = Clock::current().now();
        double soonest = std::numeric_limits<double>::infinity();
        for (const auto& [tile, slot] : slots)
            if (slot.phase == Slot::Phase::Failed && slot.retryAt > now)
                soonest = std::min(soonest, slot.retryAt);
        // Nothing is scheduled when no retry lies ahead, or when the pending timer fires no later
        // than the soonest one.
        if (!std::isfinite(soonest) || (retryTimer.isPending() && retryTimerAt <= soonest))
            return;
        retryTimerAt = soonest;
        // When the timer fires, the maps repaint and call want, which requeues the failures past
        // their wait; the next soonest retry is then scheduled.
        retryTimer = RunLoop::after(soonest - now, [weak = weak_from_this()] {
            if (auto state = weak.lock()) {
                state->retryTimerAt = std::numeric_limits<double>::infinity();
                state->repaintMaps();
                state->scheduleRetry();
            }
        });
    }

    void arrived(const SourcedTile& tile, const SurfacePtr& surface) {
        // A new entry starts with zero bytes. Subtracting the old bytes first keeps memoryBytes
        // right when a tile is replaced.
        auto& held = memory[tile];
        memoryBytes -= held.bytes;
        held = {surface, frame, bytesOf(surface)};
        memoryBytes += held.bytes;
        // The least recently drawn go first, never one of the frame on show.
        while (memoryBytes > memoryBudget) {
            auto oldest = memory.end();
            for (auto it = memory.begin(); it != memory.end(); ++it)
                if (it->second.lastUse < frame &&
                    (oldest == memory.end() || it->second.lastUse < oldest->second.lastUse))
                    oldest = it;
            if (oldest == memory.end())
                break;
            memoryBytes -= oldest->second.bytes;
            memory.erase(oldest);
        }
        repaintMaps();
    }

    void repaintMaps() {
        for (const auto& weak : maps)
            if (auto map = weak.lock())
                // The map's content changed: what it shows of the earth has come in.
                std::const_pointer_cast<View>(map)->setNeedsDisplay();
    }

    void endFrame() {
        inFrame = false;
        const double now = Clock::current().now();
        for (auto it = slots.begin(); it != slots.end();) {
            const bool waiting =
                it->second.phase == Slot::Phase::Queued || it->second.phase == Slot::Phase::Fetching;
            // A failure past its wait is forgotten once out of view, so that failures do not pile up.
            const bool forgotten = it->second.phase == Slot::Phase::Failed && now >= it->second.retryAt;
            // Queued and fetching tiles this frame did not ask for are cancelled and dropped.
            // Failed slots still in their wait are kept, so their wait outlasts time out of view.
            if ((waiting || forgotten) && !wantedSet.count(it->first)) {
                if (it->second.operation)
                    it->second.operation->cancel();
                it = slots.erase(it);
            } else {
                ++it;
            }
        }
        // Places freed above go to the tiles still wanted.
        pump();
    }
};

MapTileLayer::MapTileLayer(std::shared_ptr<TileDiskCache> cache, size_t memoryBytes)
    : m_state(std::make_shared<State>()) {
    m_state->cache = std::move(cache);
    m_state->memoryBudget = memoryBytes;
}

// Cancels every running fetch. Their callbacks find nothing once the state is gone.
MapTileLayer::~MapTileLayer() {
    for (auto& [tile, slot] : m_state->slots)
        if (slot.operation)
            slot.operation->cancel();
}

void MapTileLayer::beginFrame() {
    auto& s = *m_state;
    ++s.frame;
    s.inFrame = true;
    s.wanted.clear();
    s.wantedSet.clear();
    s.maps.clear();
}

void MapTileLayer::endFrame() {
    m_state->endFrame();
}

// True while any slot is reading, queued or fetching. Failed slots alone do not count.
bool MapTileLayer::isLoading() const {
    for (const auto& [tile, slot] : m_state->slots)
        if (slot.phase != State::Slot::Phase::Failed)
            return true;
    return false;
}

bool MapTileLayer::paint(cairo_t* cr, const MapView& map, double scale) {
    const auto source = TileSources::current().templateFor(map.mapType());
    // Without a tile source for the map type nothing is drawn or asked for.
    if (!source)
        return false;
    // A paint outside a caller's frame runs its own begin and end, so its tiles are still fetched
    // and stale slots dropped.
    const bool ownFrame = !m_state->inFrame;
    if (ownFrame)
        beginFrame();
    auto& s = *m_state;
    s.maps.push_back(map.weak_from_this());

    const Rect b = map.bounds();
    const MapProjection p = map.projection();
    // With a bad projection or empty bounds no tile is drawn, but the frame is still closed.
    if (p.scale > 0.0 && std::isfinite(p.scale) && b.width() > 0.0 && b.height() > 0.0) {
        // The tiles are placed by the map's own projection, so the streets meet its markers.
        const Coordinate northWest = p.coordinateForPoint({b.minX(), b.minY()});
        const Coordinate southEast = p.coordinateForPoint({b.maxX(), b.maxY()});
        // The latitude span is north minus south and the longitude span is east minus west, from
        // the view's corners.
        const CoordinateRegion region{
            {(northWest.latitude + southEast.latitude) / 2.0, (northWest.longitude + southEast.longitude) / 2.0},
            {northWest.latitude - southEast.latitude, southEast.longitude - northWest.longitude}};
        // Edges on whole device pixels, so neighbouring tiles meet without a seam.
        auto snapX = [&](double x) {
            double dx = x, dy = 0.0;
            // To device pixels, rounded, then back. Neighbouring tiles compute a shared edge from
            // the same position, so it rounds to the same pixel.
            cairo_user_to_device(cr, &dx, &dy);
            dx = std::round(dx);
            cairo_device_to_user(cr, &dx, &dy);
            return dx;
        };
        auto snapY = [&](double y) {
            double dx = 0.0, dy = y;
            cairo_user_to_device(cr, &dx, &dy);
            dy = std::round(dy);
            cairo_device_to_user(cr, &dx, &dy);
            return dy;
        };
        auto rectOf = [&](int z, int column, int row) {
            // At zoom z the projection's scale spans 2^z tiles, so each tile is scale / 2^z
            // points.
            const double size = p.scale / std::ldexp(1.0, z);
            // The column, not key.x, places the tile, so tiles of columns west of the antimeridian
            // land where they show.
            const double left = snapX(p.x0 + column * size);
            const double right = snapX(p.x0 + (column + 1) * size);
            const double top = snapY(p.y0 + row * size);
            const double bottom = snapY(p.y0 + (row + 1) * size);
            return Rect(left, top, right - left, bottom - top);
        };
        auto draw = [&](const SurfacePtr& surface, const Rect& rect) {
            const int w = cairo_image_surface_get_width(surface.get());
            const int h = cairo_image_surface_get_height(surface.get());
            if (rect.width() <= 0.0 || rect.height() <= 0.0)
                return;
            cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface.get());
            cairo_matrix_t matrix;
            // Maps the user rectangle onto the image's pixels: w / width pixels per point.
            cairo_matrix_init_scale(&matrix, w / rect.width(), h / rect.height());
            cairo_matrix_translate(&matrix, -rect.minX(), -rect.minY());
            cairo_pattern_set_matrix(pattern, &matrix);
            // Bilinear is fast; a picture much reduced needs the filter that averages.
            const bool reduced = rect.width() * scale < w / 1.5 || rect.height() * scale < h / 1.5;
            cairo_pattern_set_filter(pattern, reduced ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
            // Padding repeats the edge pixels where the snapped rectangle reaches past the scaled
            // image, so no transparent seam shows.
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_set_source(cr, pattern);
            cairo_rectangle(cr, rect.minX(), rect.minY(), rect.width(), rect.height());
            cairo_fill(cr);
            cairo_pattern_destroy(pattern);
        };

        // The zoom is chosen from device pixels per degree of longitude.
        const int z = tiles::zoomForScale(p.scale / 360.0 * scale);
        cairo_save(cr);
        cairo_rectangle(cr, b.minX(), b.minY(), b.width(), b.height());
        // Tiles reaching past the map's bounds are cut at its edge.
        cairo_clip(cr);
        for (const auto& cover : tiles::tilesCovering(region, z)) {
            const SourcedTile tile{*source, cover.key};
            if (auto it = s.memory.find(tile); it != s.memory.end()) {
                // Marking the tile drawn this frame keeps it from eviction.
                it->second.lastUse = s.frame;
                draw(it->second.surface, rectOf(z, cover.column, cover.key.y));
                continue;
            }
            s.want(tile);
            // Until it comes, a larger tile already at hand stands in for it.
            for (int up = 1; up <= kStandInLevels && up <= z; ++up) {
                // For zoom 5, x 13, y 6 and up = 2, the parent is zoom 3, x 3, y 1.
                const SourcedTile parent{*source, {z - up, cover.key.x >> up, cover.key.y >> up}};
                auto it = s.memory.find(parent);
                if (it == s.memory.end())
                    continue;
                it->second.lastUse = s.frame;
                // Only the part of the parent over this tile's own square shows.
                const Rect own = rectOf(z, cover.column, cover.key.y);
                cairo_save(cr);
                cairo_rectangle(cr, own.minX(), own.minY(), own.width(), own.height());
                cairo_clip(cr);
                // The parent's column is the floored shift of the drawn column, so wrapped columns
                // find their place.
                draw(it->second.surface, rectOf(z - up, floorShift(cover.column, up), parent.key.y));
                cairo_restore(cr);
                break;
            }
        }
        cairo_restore(cr);
    }

    if (ownFrame)
        endFrame();
    else
        s.pump();
    return true;
}

} // namespace platform
