#include "platform/display/TileDiskCache.h"

#include "platform/foundation/Log.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <vector>

namespace platform {

namespace {

constexpr const char* kSuffix = ".png";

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
    // What an earlier run kept, oldest first by the time it was written.
    const int fd = ::dup(m_directory->fd());
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return true;
    }
    std::vector<std::tuple<int64_t, int64_t, std::string, size_t>> found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTileName(name))
            continue;
        if (auto st = m_directory->status(name); st && S_ISREG(st->st_mode))
            found.emplace_back(st->st_mtim.tv_sec, st->st_mtim.tv_nsec, name, size_t(st->st_size));
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    for (const auto& [seconds, nanoseconds, name, size] : found) {
        m_entries[name] = {size, m_nextOrder};
        m_byAge.emplace(m_nextOrder++, name);
        m_size += size;
    }
    return true;
}

void TileDiskCache::forgetLocked(const std::string& name) {
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        return;
    m_size -= it->second.size;
    m_byAge.erase({it->second.order, name});
    m_entries.erase(it);
}

std::optional<std::string> TileDiskCache::read(const std::string& urlTemplate, const TileKey& key) {
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return std::nullopt;
    const std::string name = nameFor(urlTemplate, key);
    if (!m_entries.count(name))
        return std::nullopt;
    auto result = m_directory->read(name, kMaximumTileBytes, PrivateDirectory::LooseMode::Tighten);
    if (result.status == PrivateFileRead::Status::Read)
        return std::move(result.contents);
    if (result.status != PrivateFileRead::Status::Missing)
        Log::write("A cached map tile cannot be read: " + result.problem);
    forgetLocked(name);
    return std::nullopt;
}

void TileDiskCache::store(const std::string& urlTemplate, const TileKey& key, const std::string& bytes) {
    if (bytes.size() > kMaximumTileBytes || bytes.size() > m_capacity)
        return;
    std::lock_guard lock(m_mutex);
    if (!openLocked())
        return;
    const std::string name = nameFor(urlTemplate, key);
    forgetLocked(name);
    std::string problem;
    while (m_size + bytes.size() > m_capacity && !m_byAge.empty()) {
        const std::string oldest = m_byAge.begin()->second;
        if (!m_directory->remove(oldest, problem))
            Log::write("An old map tile cannot be removed: " + problem);
        forgetLocked(oldest);
    }
    if (!m_directory->writeAtomically(name, bytes, problem)) {
        Log::write("A map tile cannot be kept: " + problem);
        return;
    }
    m_entries[name] = {bytes.size(), m_nextOrder};
    m_byAge.emplace(m_nextOrder++, name);
    m_size += bytes.size();
}

size_t TileDiskCache::size() {
    std::lock_guard lock(m_mutex);
    openLocked();
    return m_size;
}

} // namespace platform
