#pragma once

#include "platform/foundation/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace platform {

// What reading a private file found.
struct PrivateFileRead {
    enum class Status {
        Read,    // contents holds the whole file
        Missing, // nothing of that name
        Refused, // a link, not a plain file, another user's, not private, or too large
        Failed,  // the file could not be read
    };
    Status status = Status::Missing;
    std::string contents;
    // Why it was refused or failed, for the log (never the contents).
    std::string problem;
};

// A folder under the data root that only this user may use. It is reached from the data root's
// descriptor one name at a time without following links, and its files are read, written and
// locked relative to it, so no link planted under the data root can send a read or a write
// elsewhere. Every folder and file it passes is checked to be the user's own and made private.
// Failures come back as a short problem text; nothing here logs.
class PrivateDirectory {
public:
    // Opens the folder at the path relative to the data root (empty for the data root itself).
    // With create, missing folders are made (0700); without, a missing folder gives nothing and
    // an empty problem. A name that is a link or not a folder, or a folder of another user, fails;
    // a folder of the user that others may use is made 0700.
    static std::optional<PrivateDirectory> open(const std::filesystem::path& relative, bool create,
                                                std::string& problem);
    // The path relative to the data root when the path lies under it.
    static std::optional<std::filesystem::path> relativeToDataRoot(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path pathOf(const std::string& name) const { return m_path / name; }
    int fd() const { return m_fd.get(); }

    // How a file of the user that others may read or write is treated.
    enum class LooseMode { Tighten, Refuse };
    // Reads at most limit bytes; a larger file is refused without being read.
    PrivateFileRead read(const std::string& name, size_t limit, LooseMode looseMode) const;
    // Replaces the file as a whole or not at all: a temporary file (0600) in this folder, written,
    // flushed to disk and renamed over the name. A link in the name's place is replaced, never
    // written through; a folder in its place fails.
    bool writeAtomically(const std::string& name, const std::string& contents, std::string& problem) const;
    // Takes the exclusive advisory lock of the named lock file, made when missing; held until the
    // descriptor goes. Without wait, a lock that another process holds fails with the problem
    // kLockHeldElsewhere.
    std::optional<FileDescriptor> lock(const std::string& name, bool wait, std::string& problem) const;
    static constexpr const char* kLockHeldElsewhere = "held by another process";
    // The entry's status, of a link itself rather than what it points to; nothing when missing.
    std::optional<struct stat> status(const std::string& name) const;
    // Renames the entry, whatever it is, to the first free name of name + suffix + 1, 2...;
    // the new name, or nothing.
    std::optional<std::string> moveAside(const std::string& name, const std::string& suffix,
                                         std::string& problem) const;
    // Removes a file or link (not a folder); true also when nothing had that name.
    bool remove(const std::string& name, std::string& problem) const;
    // A path naming the entry through this folder's descriptor, for calls that take only a path
    // (binding a socket); valid while this object lives.
    std::string descriptorPath(const std::string& name) const;

private:
    PrivateDirectory(FileDescriptor fd, std::filesystem::path path)
        : m_fd(std::move(fd)), m_path(std::move(path)) {}

    FileDescriptor m_fd;
    std::filesystem::path m_path;
};

} // namespace platform
