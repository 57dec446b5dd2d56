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

// The count of changes to the folder, kept in its lock file by every process that changes it.
uint64_t changesIn(const FileDescriptor& lockFile) {
    uint64_t changes = 0;
    if (::pread(lockFile.get(), &changes, sizeof changes, 0) != ssize_t(sizeof changes))
        return 0;
    return changes;
}

void setChanges(const FileDescriptor& lockFile, uint64_t changes) {
    if (::pwrite(lockFile.get(), &changes, sizeof changes, 0) != ssize_t(sizeof changes))
        Log::write("The map tile cache's lock file cannot be written");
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

void TileDiskCache::rescanLocked() {
    m_byAge.clear();
    m_byName.clear();
    m_size = 0;
    const int fd = ::dup(m_directory->fd());
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The copy shares its place in the folder with every other copy: read it from the start.
    ::rewinddir(dir);
    std::vector<std::string> leftOvers;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (isLeftOverWrite(name)) {
            leftOvers.push_back(name);
            continue;
        }
        if (!isTileName(name))
            continue;
        if (auto st = m_directory->status(name); st && S_ISREG(st->st_mode)) {
            const Kept kept{st->st_mtim.tv_sec, st->st_mtim.tv_nsec, name, size_t(st->st_size)};
            m_byAge.insert(kept);
            m_byName.emplace(name, kept);
            m_size += kept.size;
        }
    }
    ::closedir(dir);
    std::string problem;
    for (const auto& name : leftOvers)
        m_directory->remove(name, problem);
}

void TileDiskCache::forgetLocked(const std::string& name) {
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return;
    m_size -= it->second.size;
    m_byAge.erase(it->second);
    m_byName.erase(it);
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
    // its lock, never from what this process alone did.
    const auto folderLock = m_directory->lock(kLockName, true, problem);
    if (!folderLock) {
        Log::write("A map tile cannot be kept: the cache's lock: " + problem);
        return;
    }
    const uint64_t changes = changesIn(*folderLock);
    if (m_changes != changes)
        rescanLocked();
    // From here on the folder changes: the others read it anew, and so does this cache when what
    // it knows may be wrong.
    setChanges(*folderLock, changes + 1);
    m_changes = changes + 1;

    const std::string name = nameFor(urlTemplate, key);
    forgetLocked(name);
    while (m_size + bytes.size() > m_capacity && !m_byAge.empty()) {
        const std::string oldest = m_byAge.begin()->name;
        if (!m_directory->remove(oldest, problem)) {
            Log::write("An old map tile cannot be removed: " + problem);
            m_changes.reset();
            return;
        }
        forgetLocked(oldest);
    }
    if (!m_directory->writeAtomically(name, bytes, problem)) {
        Log::write("A map tile cannot be kept: " + problem);
        m_changes.reset();
        return;
    }
    // The file's time is its place in the order of removal. Writes close together may get the
    // same time from the file system, and the clock may have been set back since the newest was
    // kept, so the tile stored last is made later than every other by hand.
    timespec stamp{};
    ::clock_gettime(CLOCK_REALTIME, &stamp);
    if (!m_byAge.empty()) {
        const Kept& newest = *m_byAge.rbegin();
        if (std::tie(newest.seconds, newest.nanoseconds) >= std::tie(stamp.tv_sec, stamp.tv_nsec)) {
            stamp.tv_sec = newest.seconds;
            stamp.tv_nsec = newest.nanoseconds + 1;
            if (stamp.tv_nsec >= 1000000000) {
                ++stamp.tv_sec;
                stamp.tv_nsec = 0;
            }
        }
    }
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    if (::utimensat(m_directory->fd(), name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        m_changes.reset();
        return;
    }
    const Kept kept{stamp.tv_sec, stamp.tv_nsec, name, bytes.size()};
    m_byAge.insert(kept);
    m_byName.emplace(name, kept);
    m_size += kept.size;
}

void TileDiskCache::remove(const std::string& urlTemplate, const TileKey& key) {
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return;
    std::string problem;
    const auto folderLock = m_directory->lock(kLockName, true, problem);
    if (!folderLock) {
        Log::write("A cached map tile cannot be removed: the cache's lock: " + problem);
        return;
    }
    const uint64_t changes = changesIn(*folderLock);
    setChanges(*folderLock, changes + 1);
    const std::string name = nameFor(urlTemplate, key);
    if (!m_directory->remove(name, problem))
        Log::write("A cached map tile cannot be removed: " + problem);
    if (m_changes == changes) {
        forgetLocked(name);
        m_changes = changes + 1;
    }
}

size_t TileDiskCache::size() {
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return 0;
    std::string problem;
    const auto folderLock = m_directory->lock(kLockName, true, problem);
    if (!folderLock)
        return 0;
    // Read anew: files may also have gone without any cache's doing.
    rescanLocked();
    m_changes = changesIn(*folderLock);
    return m_size;
}

} // namespace platform
