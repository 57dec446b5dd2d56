/*
 * Finds the per-user data folder and creates, writes and reads files for the rest of the platform.
 * Each file function first asks PrivateDirectory whether the path lies under the data root and, if
 * so, hands the whole job to it; only for other paths do they use plain system calls, making
 * folders with mode 0700 and replacing files through a temporary file, fsync and rename. Failures
 * come back as false or nothing, most of them with a log line.
 */
#include "platform/foundation/DataRoot.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// An unset variable and an empty one both give an empty text, and callers treat both as absent.
std::string envText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// HOME first, then the password entry of the real user, then the temporary directory as a last
// resort.
std::filesystem::path homeDirectory() {
    std::string home = envText("HOME");
    if (!home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return std::filesystem::temp_directory_path();
}

// A write may take only part of the text or be interrupted by a signal; the loop resumes at the
// first unwritten byte until all is written or another error stops it.
bool writeAll(int fd, const std::string& contents) {
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Flushes the directory entry so that a finished rename survives a crash; a folder that cannot be
// opened stays unsynced.
void syncDirectory(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::filesystem::path dataRoot() {
    if (std::string root = envText("VELMORO_DATA_ROOT"); !root.empty())
        return root;
    // The XDG rules ignore a relative path.
    if (std::string xdg = envText("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return std::filesystem::path(xdg) / "velmoro";
    return homeDirectory() / ".local" / "share" / "velmoro";
}

bool makePrivateDirectories(const std::filesystem::path& dir) {
    if (dir.empty())
        return true;
    if (const auto relative = PrivateDirectory::relativeToDataRoot(dir)) {
        std::string problem;
        if (PrivateDirectory::open(*relative, true, problem))
            return true;
        Log::write("Cannot create directory " + dir.string() + ": " + problem);
        return false;
    }
    // Outside the data root an existing directory, or a link to one, is accepted as it stands,
    // without changing its mode.
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        Log::write("Cannot create directory " + dir.string() + ": a file is in the way");
        return false;
    }
    // Parents are made first: for /a/b/c with only /a present this makes /a/b, then /a/b/c. The
    // recursion stops at the root, whose parent is itself.
    if (dir.has_parent_path() && dir.parent_path() != dir && !makePrivateDirectories(dir.parent_path()))
        return false;
    // EEXIST counts as success because another process may create the folder between the stat and
    // the mkdir.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        Log::write("Cannot create directory " + dir.string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& path, const std::string& contents) {
    const std::filesystem::path dir = path.parent_path();
    if (const auto relative = PrivateDirectory::relativeToDataRoot(dir)) {
        std::string problem;
        const auto folder = PrivateDirectory::open(*relative, true, problem);
        if (folder && folder->writeAtomically(path.filename().string(), contents, problem))
            return true;
        Log::write("Cannot write " + path.string() + ": " + problem);
        return false;
    }
    if (!makePrivateDirectories(dir))
        return false;
    // The temporary file sits in the target's own folder so that the rename stays on one file
    // system; conf.json gets a hidden .conf.json.tmp- name whose last six characters mkostemp
    // replaces.
    std::string temp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0) {
        Log::write("Cannot create a temporary file for " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    // errno is saved before close, which may change it, so the log names the earlier step that
    // failed.
    const int savedErrno = errno;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) {
        syncDirectory(dir);
        return true;
    }
    // On any failure the temporary file is removed and the file at the path, if there is one,
    // stays as it was.
    Log::write("Cannot write " + path.string() + ": " + std::strerror(ok ? errno : savedErrno));
    ::unlink(temp.c_str());
    return false;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    if (const auto relative = PrivateDirectory::relativeToDataRoot(path.parent_path())) {
        std::string problem;
        const auto folder = PrivateDirectory::open(*relative, false, problem);
        if (!folder) {
            // Only a failure that comes with a problem text is logged.
            if (!problem.empty())
                Log::write("Cannot read " + path.string() + ": " + problem);
            return std::nullopt;
        }
        // The largest size a string can hold, so no file is refused for its length.
        auto read = folder->read(path.filename().string(), std::string().max_size(),
                                 PrivateDirectory::LooseMode::Tighten);
        if (read.status == PrivateFileRead::Status::Read)
            return std::move(read.contents);
        if (read.status != PrivateFileRead::Status::Missing)
            Log::write("Cannot read " + path.string() + ": " + read.problem);
        return std::nullopt;
    }
    // Outside the data root a file that cannot be opened gives nothing, without a log line.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string contents;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            // A read error after some data came in discards that partial text.
            return std::nullopt;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return contents;
}

} // namespace platform
