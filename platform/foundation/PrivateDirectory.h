#pragma once

#include "platform/foundation/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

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
// Failures come back as a short problem text; the only lines logged here say that an entry that
// was not what it must be (a link, a folder where a file belongs) was moved aside.
class PrivateDirectory {
public:
    // Opens the folder at the path relative to the data root (empty for the data root itself).
    // With create, missing folders are made (0700); without, a missing folder gives nothing and
    // an empty problem. A name that is a link or not a folder, or a folder of another user, fails;
    // a folder of the user that others may use is made 0700.
    static std::optional<PrivateDirectory> open(const std::filesystem::path& relative, bool create,
                                                std::string& problem);
    // As open with create, for a folder that is ours alone: a name on the way that is a link or
    // not a folder is moved aside (never followed; logged) and a folder made in its place.
    static std::optional<PrivateDirectory> openRepairing(const std::filesystem::path& relative,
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
    // written through; a folder in its place is moved aside (logged) first.
    bool writeAtomically(const std::string& name, const std::string& contents, std::string& problem) const;
    // Takes the exclusive advisory lock of the named lock file, made when missing; held until the
    // descriptor goes. A link, folder or anything but a plain file in the lock's place is moved
    // aside (logged) and the lock made anew. A lock that another process holds fails with the
    // problem kLockHeldElsewhere: at once without wait, else when it is still held after
    // lockWaitLimit() seconds, so a process that holds it for long stops one access, not all. A
    // lock found held through a whole wait is then tried once, without waiting, for some seconds.
    std::optional<FileDescriptor> lock(const std::string& name, bool wait, std::string& problem) const;
    static constexpr const char* kLockHeldElsewhere = "held by another process";
    static double lockWaitLimit();
    // For the whole process (tests make it short); 0 waits not at all.
    static void setLockWaitLimit(double seconds);
    static constexpr double kDefaultLockWaitLimit = 2.0;
    // The entry's status, of a link itself rather than what it points to; nothing when missing.
    std::optional<struct stat> status(const std::string& name) const;
    // Renames the entry, whatever it is, to name + suffix + a number one above those already
    // aside (1 for the first); the new name, or nothing. Of the files and links aside under that
    // name and suffix only the newest kAsideKept stay; folders aside are never removed.
    std::optional<std::string> moveAside(const std::string& name, const std::string& suffix,
                                         std::string& problem) const;
    static constexpr size_t kAsideKept = 3;
    // Moves an entry of ours that is not what it must be (why says what it is) aside, to be made
    // anew by the caller, and logs where it went; false (with the problem) when it cannot be.
    bool moveDamagedAside(const std::string& name, const std::string& why, std::string& problem) const;
    // Removes a file or link (not a folder); true also when nothing had that name.
    bool remove(const std::string& name, std::string& problem) const;
    // A path naming the entry through this folder's descriptor, for calls that take only a path
    // (binding a socket); valid while this object lives.
    std::string descriptorPath(const std::string& name) const;

private:
    static std::optional<PrivateDirectory> open(const std::filesystem::path& relative, bool create,
                                                bool repair, std::string& problem);
    // The numbers of the entries aside under name + suffix, with whether each is a folder.
    std::vector<std::pair<unsigned long, bool>> asideNumbers(const std::string& name,
                                                             const std::string& suffix) const;

    PrivateDirectory(FileDescriptor fd, std::filesystem::path path)
        : m_fd(std::move(fd)), m_path(std::move(path)) {}

    FileDescriptor m_fd;
    std::filesystem::path m_path;
};

} // namespace platform
