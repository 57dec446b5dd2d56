#include "platform/foundation/PrivateDirectory.h"

#include "platform/foundation/DataRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

namespace platform {

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

bool isLink(int dirFd, const std::string& name) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Why an open without following links failed, in words a user can act on.
std::string openFailure(int dirFd, const std::string& name, int error) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            return "it is a link";
        if (error == ENOTDIR)
            return "it is not a folder";
        if (S_ISDIR(st.st_mode) && error == EISDIR)
            return "a folder is in its place";
    }
    return errorText(error);
}

// The file or folder must be the user's own; one that others may use is made private (mode), or
// refused when refuseLoose is set and its mode is not exactly that.
bool checkOwnAndPrivate(int fd, const struct stat& st, mode_t mode, bool refuseLoose, std::string& problem) {
    if (st.st_uid != ::geteuid()) {
        problem = "it belongs to another user";
        return false;
    }
    if (refuseLoose) {
        if ((st.st_mode & 07777) != mode) {
            problem = "it is not private to this user";
            return false;
        }
        return true;
    }
    if ((st.st_mode & 077) != 0 && ::fchmod(fd, mode) != 0) {
        problem = "it cannot be made private: " + errorText(errno);
        return false;
    }
    return true;
}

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

std::string randomSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Uniqueness, not secrecy, is what counts: O_EXCL catches a clash.
        const auto seed = static_cast<unsigned long>(::getpid()) ^ static_cast<unsigned long>(::clock());
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 3));
    }
    std::string suffix;
    for (unsigned char b : bytes)
        suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

} // namespace

std::optional<std::filesystem::path> PrivateDirectory::relativeToDataRoot(const std::filesystem::path& path) {
    auto root = dataRoot().lexically_normal();
    if (root.has_parent_path() && root.filename().empty())
        root = root.parent_path();
    const auto normal = path.lexically_normal();
    if (!root.is_absolute() || !normal.is_absolute())
        return std::nullopt;
    auto rootIt = root.begin();
    auto it = normal.begin();
    for (; rootIt != root.end(); ++rootIt, ++it) {
        if (it == normal.end() || *it != *rootIt)
            return std::nullopt;
    }
    std::filesystem::path relative;
    for (; it != normal.end(); ++it) {
        if (*it == "..")
            return std::nullopt;
        if (!it->empty() && *it != ".")
            relative /= *it;
    }
    return relative;
}

std::optional<PrivateDirectory> PrivateDirectory::open(const std::filesystem::path& relative, bool create,
                                                       std::string& problem) {
    problem.clear();
    const auto root = dataRoot();
    std::filesystem::path path = root;
    // The data root itself is where the user put it, links and all; below it nothing is followed.
    const int rootFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    FileDescriptor current(::open(root.c_str(), rootFlags));
    if (!current && errno == ENOENT && create) {
        if ((root.has_parent_path() && !makePrivateDirectories(root.parent_path())) ||
            (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)) {
            problem = path.string() + ": it cannot be made";
            return std::nullopt;
        }
        current = FileDescriptor(::open(root.c_str(), rootFlags));
    }
    if (!current) {
        if (errno != ENOENT || create)
            problem = path.string() + ": " + errorText(errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(current.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        problem = path.string() + ": it belongs to another user";
        return std::nullopt;
    }
    for (const auto& component : relative) {
        const std::string name = component.string();
        if (name.empty() || name == "." || name == "/")
            continue;
        path /= name;
        if (name == "..") {
            problem = path.string() + ": not a folder under the data root";
            return std::nullopt;
        }
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(current.get(), name.c_str(), flags);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
                problem = path.string() + ": " + errorText(errno);
                return std::nullopt;
            }
            fd = ::openat(current.get(), name.c_str(), flags);
        }
        if (fd < 0) {
            if (errno != ENOENT || create)
                problem = path.string() + ": " + openFailure(current.get(), name, errno);
            return std::nullopt;
        }
        FileDescriptor next(fd);
        std::string why;
        if (::fstat(next.get(), &st) != 0 || !checkOwnAndPrivate(next.get(), st, 0700, false, why)) {
            problem = path.string() + ": " + (why.empty() ? errorText(errno) : why);
            return std::nullopt;
        }
        current = std::move(next);
    }
    return PrivateDirectory(std::move(current), std::move(path));
}

PrivateFileRead PrivateDirectory::read(const std::string& name, size_t limit, LooseMode looseMode) const {
    PrivateFileRead result;
    FileDescriptor fd(
        ::openat(m_fd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            return result;
        const int error = errno;
        result.status =
            isLink(m_fd.get(), name) ? PrivateFileRead::Status::Refused : PrivateFileRead::Status::Failed;
        result.problem = openFailure(m_fd.get(), name, error);
        return result;
    }
    result.status = PrivateFileRead::Status::Refused;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.status = PrivateFileRead::Status::Failed;
        result.problem = errorText(errno);
        return result;
    }
    if (S_ISDIR(st.st_mode)) {
        result.problem = "a folder is in its place";
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.problem = "it is not a plain file";
        return result;
    }
    if (!checkOwnAndPrivate(fd.get(), st, 0600, looseMode == LooseMode::Refuse, result.problem))
        return result;
    const auto tooLarge = [&] {
        result.problem = "it is larger than " + std::to_string(limit) + " bytes";
        return result;
    };
    if (static_cast<uint64_t>(st.st_size) > limit)
        return tooLarge();
    // The size may change while it is read: never more than the limit is taken in.
    std::string contents;
    contents.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const size_t remaining = limit - contents.size();
        const size_t room = remaining >= sizeof buffer ? sizeof buffer : remaining + 1;
        const ssize_t n = ::read(fd.get(), buffer, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = PrivateFileRead::Status::Failed;
            result.problem = errorText(errno);
            return result;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<size_t>(n));
        if (contents.size() > limit)
            return tooLarge();
    }
    result.status = PrivateFileRead::Status::Read;
    result.contents = std::move(contents);
    return result;
}

bool PrivateDirectory::writeAtomically(const std::string& name, const std::string& contents,
                                       std::string& problem) const {
    if (auto st = status(name); st && S_ISDIR(st->st_mode)) {
        problem = "a folder is in its place";
        return false;
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = "." + name + ".tmp-" + randomSuffix();
        fd = ::openat(m_fd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        problem = "no temporary file: " + errorText(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // A rename replaces a link in the name's place; it never writes where the link points.
    if (ok && ::renameat(m_fd.get(), temp.c_str(), m_fd.get(), name.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(m_fd.get(), temp.c_str(), 0);
        problem = error == EISDIR || error == ENOTEMPTY || error == EEXIST ? "a folder is in its place"
                                                                           : errorText(error);
        return false;
    }
    ::fsync(m_fd.get());
    return true;
}

std::optional<FileDescriptor> PrivateDirectory::lock(const std::string& name, bool wait,
                                                     std::string& problem) const {
    FileDescriptor fd(::openat(m_fd.get(), name.c_str(),
                               O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd) {
        problem = openFailure(m_fd.get(), name, errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        problem = errorText(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = "it is not a plain file";
        return std::nullopt;
    }
    if (!checkOwnAndPrivate(fd.get(), st, 0600, false, problem))
        return std::nullopt;
    while (::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR)
            continue;
        problem = errno == EWOULDBLOCK ? kLockHeldElsewhere : errorText(errno);
        return std::nullopt;
    }
    return fd;
}

std::optional<struct stat> PrivateDirectory::status(const std::string& name) const {
    struct stat st {};
    if (::fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

std::optional<std::string> PrivateDirectory::moveAside(const std::string& name, const std::string& suffix,
                                                       std::string& problem) const {
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = name + suffix + std::to_string(n);
        if (::renameat2(m_fd.get(), name.c_str(), m_fd.get(), aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno == EINVAL) { // a file system without the no-replace rename
            if (status(aside))
                continue;
            if (::renameat(m_fd.get(), name.c_str(), m_fd.get(), aside.c_str()) == 0)
                return aside;
        }
        break;
    }
    problem = errorText(errno);
    return std::nullopt;
}

bool PrivateDirectory::remove(const std::string& name, std::string& problem) const {
    if (::unlinkat(m_fd.get(), name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    problem = errno == EISDIR ? "a folder is in its place" : errorText(errno);
    return false;
}

std::string PrivateDirectory::descriptorPath(const std::string& name) const {
    return "/proc/self/fd/" + std::to_string(m_fd.get()) + "/" + name;
}

} // namespace platform
