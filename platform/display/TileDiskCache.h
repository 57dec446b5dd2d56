#pragma once

#include "platform/display/TileMath.h"
#include "platform/foundation/PrivateDirectory.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace platform {

// The map tiles kept on disk under the data root, so that a map shows its streets again without
// the network. Bounded in bytes across every process that uses the folder: each store makes room
// under the folder's lock, from what the folder holds then, and the tiles stored longest ago go
// first. A count of changes in the lock file tells whether another process changed the folder
// since this one last did, so the folder is read anew only then. Its files are private to the
// user like the rest of the data root, written whole or not at all. Any thread.
class TileDiskCache {
public:
    // The folder is relative to the data root, opened (made when missing) on first use.
    explicit TileDiskCache(std::filesystem::path folder = kFolder, size_t capacityBytes = kDefaultCapacity);

    // The tile's bytes, or nothing when it is not kept (or cannot be read, which is logged).
    std::optional<std::string> read(const std::string& urlTemplate, const TileKey& key);
    // Keeps the tile, making room by removing the oldest; a tile larger than the whole cache or
    // than kMaximumTileBytes is not kept.
    void store(const std::string& urlTemplate, const TileKey& key, const std::string& bytes);
    // Forgets the tile, as when what was kept turns out to be no tile of the source.
    void remove(const std::string& urlTemplate, const TileKey& key);
    // The bytes of the tiles kept now.
    size_t size();

    static constexpr const char* kFolder = "map-tiles";
    static constexpr size_t kDefaultCapacity = size_t(64) << 20;
    static constexpr size_t kMaximumTileBytes = size_t(1) << 20;

private:
    // Each source has its own names, so that another server's tiles are never shown for it.
    static std::string nameFor(const std::string& urlTemplate, const TileKey& key);
    bool openLocked();

    // A tile file: the time it was stored (its order of removal), its name and size.
    struct Kept {
        int64_t seconds = 0;
        int64_t nanoseconds = 0;
        std::string name;
        size_t size = 0;

        friend auto operator<=>(const Kept&, const Kept&) = default;
    };
    // Reads the folder into the index, under the folder's lock; the temporary files of writes that
    // never ended are removed.
    void rescanLocked();
    void forgetLocked(const std::string& name);

    std::mutex m_mutex;
    const std::filesystem::path m_folder;
    const size_t m_capacity;
    std::optional<PrivateDirectory> m_directory;
    bool m_openFailed = false;
    // What the folder held when this cache last read or changed it, oldest first, and the count of
    // changes in the lock file then (nothing before the first reading).
    std::set<Kept> m_byAge;
    std::map<std::string, Kept> m_byName;
    size_t m_size = 0;
    std::optional<uint64_t> m_changes;
};

} // namespace platform
