#include "platform/display/TileDiskCache.h"

#include "platform/foundation/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace platform {

namespace {

constexpr const char* kSuffix = ".png";
// Held while a tile is written and room is made, by every process that uses the folder.
constexpr const char* kLockName = "lock";

uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool isTileName(const std::string& name) {
    return name.size() > 24 && name[0] == 't' && name.compare(name.size() - 4, 4, kSuffix) == 0;
}

// The temporary file of a tile that was being written when its process ended.
bool isLeftOverWrite(const std::string& name) {
    return name.rfind(".t", 0) == 0 && name.find(std::string(kSuffix) + ".tmp-") != std::string::npos;
}

struct KeptTile {
    int64_t seconds;
    int64_t nanoseconds;
    std::string name;
    size_t size;

    friend bool operator<(const KeptTile& a, const KeptTile& b) {
        return std::tie(a.seconds, a.nanoseconds, a.name) < std::tie(b.seconds, b.nanoseconds, b.name);
    }
};

// The tiles in the folder now, oldest first by the time they were written; with removeLeftOvers,
// the temporary files of writes that never ended go (only under the folder's lock, when no write
// of another process can be under way).
std::vector<KeptTile> keptTiles(const PrivateDirectory& directory, bool removeLeftOvers) {
    std::vector<KeptTile> found;
    const int fd = ::dup(directory.fd());
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return found;
    }
    // The copy shares its place in the folder with every other copy: read it from the start.
    ::rewinddir(dir);
    std::vector<std::string> leftOvers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (removeLeftOvers && isLeftOverWrite(name)) {
            leftOvers.push_back(name);
            continue;
        }
        if (!isTileName(name))
            continue;
        if (auto st = directory.status(name); st && S_ISREG(st->st_mode))
            found.push_back({st->st_mtim.tv_sec, st->st_mtim.tv_nsec, name, size_t(st->st_size)});
    }
    ::closedir(dir);
    std::string problem;
    for (const auto& name : leftOvers)
        directory.remove(name, problem);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

TileDiskCache::TileDiskCache(std::filesystem::path folder, size_t capacityBytes)
    : m_folder(std::move(folder)), m_capacity(capacityBytes) {}

std::string TileDiskCache::nameFor(const std::string& urlTemplate, const TileKey& key) {
    char name[80];
    std::snprintf(name, sizeof name, "t%016llx-%d-%d-%d%s",
                  static_cast<unsigned long long>(fnv1a(urlTemplate)), key.z, key.x, key.y, kSuffix);
    return name;
}

bool TileDiskCache::openLocked() {
    if (m_directory)
        return true;
    if (m_openFailed)
        return false;
    std::string problem;
    m_directory = PrivateDirectory::open(m_folder, true, problem);
    if (!m_directory) {
        m_openFailed = true;
        Log::write("The map tile cache cannot be used: " + problem);
        return false;
    }
    return true;
}

std::optional<std::string> TileDiskCache::read(const std::string& urlTemplate, const TileKey& key) {
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return std::nullopt;
    auto result =
        m_directory->read(nameFor(urlTemplate, key), kMaximumTileBytes, PrivateDirectory::LooseMode::Tighten);
    if (result.status == PrivateFileRead::Status::Read)
        return std::move(result.contents);
    if (result.status != PrivateFileRead::Status::Missing)
        Log::write("A cached map tile cannot be read: " + result.problem);
    return std::nullopt;
}

void TileDiskCache::store(const std::string& urlTemplate, const TileKey& key, const std::string& bytes) {
    if (bytes.size() > kMaximumTileBytes || bytes.size() > m_capacity)
        return;
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return;
    std::string problem;
    // Other processes store into the folder too: the room is counted from what it holds, under
    // its lock, never from what this process remembers.
    const auto folderLock = m_directory->lock(kLockName, true, problem);
    if (!folderLock) {
        Log::write("A map tile cannot be kept: the cache's lock: " + problem);
        return;
    }
    const std::string name = nameFor(urlTemplate, key);
    auto kept = keptTiles(*m_directory, true);
    size_t size = 0;
    for (const auto& tile : kept)
        if (tile.name != name)
            size += tile.size;
    for (auto oldest = kept.begin(); size + bytes.size() > m_capacity && oldest != kept.end(); ++oldest) {
        if (oldest->name == name)
            continue;
        if (!m_directory->remove(oldest->name, problem)) {
            Log::write("An old map tile cannot be removed: " + problem);
            return;
        }
        size -= oldest->size;
    }
    if (!m_directory->writeAtomically(name, bytes, problem)) {
        Log::write("A map tile cannot be kept: " + problem);
        return;
    }
    // The file's time is its place in the order of removal. Writes close together may get the
    // same time from the file system, so the newest is made later than every other by hand.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    timespec stamp = now;
    for (const auto& tile : kept)
        if (tile.name != name &&
            std::tie(tile.seconds, tile.nanoseconds) >= std::tie(stamp.tv_sec, stamp.tv_nsec)) {
            stamp.tv_sec = tile.seconds;
            stamp.tv_nsec = tile.nanoseconds + 1;
            if (stamp.tv_nsec >= 1000000000) {
                ++stamp.tv_sec;
                stamp.tv_nsec = 0;
            }
        }
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    ::utimensat(m_directory->fd(), name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

void TileDiskCache::remove(const std::string& urlTemplate, const TileKey& key) {
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return;
    std::string problem;
    if (!m_directory->remove(nameFor(urlTemplate, key), problem))
        Log::write("A cached map tile cannot be removed: " + problem);
}

size_t TileDiskCache::size() {
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return 0;
    size_t size = 0;
    for (const auto& tile : keptTiles(*m_directory, false))
        size += tile.size;
    return size;
}

} // namespace platform
