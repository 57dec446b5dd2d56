/*
 * Gives access to a folder under the data root without following links below the root. open walks
 * the relative path one component at a time with openat and O_NOFOLLOW, checks that each folder
 * belongs to the effective user, strips group and other access, and keeps the last descriptor.
 * read, writeAtomically, lock, status and remove then work through that descriptor. An entry of
 * the wrong kind where a folder, file or lock belongs is renamed aside to a numbered ".damaged-"
 * name, logged, and made anew. Locks are flock locks waited on for at most a process-wide limit,
 * which a per-thread timer signal ends; a memory of recent timeouts cuts later waits for the same
 * file to one try.
 */
#include "platform/foundation/PrivateDirectory.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

// Looks at the entry itself, not at where a link points. Any fstatat failure counts as not a link.
bool isLink(int dirFd, const std::string& name) {
    struct stat st {};
    return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// Why an open without following links failed, in words a user can act on.
std::string openFailure(int dirFd, const std::string& name, int error) {
    struct stat st {};
    // The errno is turned into words only while the entry can still be seen. O_NOFOLLOW on a link
    // gives ELOOP, read here as "it is a link", and O_DIRECTORY on a file gives ENOTDIR.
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
    // In refuse mode every permission bit is compared, so 0400 is refused when 0600 is asked for.
    // Outside it only group and other bits matter: 0640 is changed to the requested mode, while
    // 0700 with mode 0600 passes untouched.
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
    // write may take only part of the text, so it is called again for the rest. An interrupted
    // call is retried; any other error ends the write.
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
        // Each fallback byte takes the seed shifted by three more bits than the byte before, so
        // the bytes differ even though they all come from one number.
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 3));
    }
    std::string suffix;
    // Each of the eight bytes picks one of the 62 letters by its remainder.
    for (unsigned char b : bytes)
        suffix += letters[b % (sizeof letters - 1)];
    return suffix;
}

// What an entry that is not what it must be is, for the log.
std::string whatItIs(const struct stat& st) {
    if (S_ISLNK(st.st_mode))
        return "a link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISREG(st.st_mode))
        return "a file";
    return "neither a file nor a folder";
}

std::atomic<double>& lockWaitLimitSeconds() {
    // One limit for all threads, read at each waiting lock call, so a change applies from the next
    // wait on.
    static std::atomic<double> limit{PrivateDirectory::kDefaultLockWaitLimit};
    return limit;
}

// The signal that ends a wait for a lock: it only interrupts the wait, so its handler does nothing.
int lockTimerSignal() {
    static const int signal = [] {
        // Picked and installed once, on first use. The handler is process-wide, but only threads
        // that unblock the signal, as lockWithin does, receive it.
        const int chosen = SIGRTMIN + 3;
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no restart: the wait must return
        ::sigaction(chosen, &action, nullptr);
        return chosen;
    }();
    return signal;
}

// Takes the lock, waiting at most the limit: a timer of this thread interrupts the wait, and
// again every few milliseconds after, so an interruption that came just before the wait began
// is not missed. The kernel queues the waiters, so a process that takes the lock often does not
// starve one that waits. Returns 0, or the error (EWOULDBLOCK when the time is up).
int lockWithin(int fd, double limit) {
    // A limit of zero or less means one try without waiting, repeated only when a signal
    // interrupts it.
    if (limit <= 0.0) {
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }
    // A free lock is taken here, before any timer is made.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return errno;
    const int signal = lockTimerSignal();
    sigevent event{};
    // The timer's signal goes to this thread alone, so it interrupts this thread's flock and no
    // other.
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = signal;
    event._sigev_un._tid = static_cast<pid_t>(::gettid());
    timer_t timer{};
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return errno;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigset_t previous;
    // The signal is unblocked only for the wait; the previous mask is put back before returning.
    pthread_sigmask(SIG_UNBLOCK, &only, &previous);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    itimerspec interval{};
    // A limit of 1.25 s arms the timer at 1 s and 250000000 ns, then repeats it every 5 ms. A
    // value that rounds to zero is set to 1 ns, because a zero start disarms the timer.
    interval.it_value.tv_sec = time_t(limit);
    interval.it_value.tv_nsec = long((limit - double(time_t(limit))) * 1e9);
    if (interval.it_value.tv_sec == 0 && interval.it_value.tv_nsec == 0)
        interval.it_value.tv_nsec = 1;
    interval.it_interval.tv_nsec = 5 * 1000 * 1000;
    int result = 0;
    if (::timer_settime(timer, 0, &interval, nullptr) != 0) {
        result = errno;
    } else {
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                result = errno;
                break;
            }
            // Each interruption, from this timer or another signal, retries the wait until the
            // steady-clock deadline has passed, so an early signal does not cut the wait short.
            if (std::chrono::steady_clock::now() >= deadline) {
                result = EWOULDBLOCK;
                break;
            }
        }
    }
    ::timer_delete(timer);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

// Locks found held through a whole wait, by file, with when that wait ended. For a while after,
// an access tries such a lock once without waiting, so a holder that hangs delays one access
// rather than each of those that follow one another (a start reads and writes several times).
constexpr auto kHeldLockMemory = std::chrono::seconds(10);

// Keyed by device and inode, so two paths to one file share an entry.
struct HeldLocks {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::chrono::steady_clock::time_point> timedOut;
};

HeldLocks& heldLocks() {
    static HeldLocks held;
    return held;
}

bool recentlyFoundHeld(const struct stat& st) {
    auto& held = heldLocks();
    std::lock_guard lock(held.mutex);
    const auto it = held.timedOut.find({st.st_dev, st.st_ino});
    // Entries older than kHeldLockMemory count as not held. They stay in the map until a later
    // wait for the same file replaces or erases them.
    return it != held.timedOut.end() && std::chrono::steady_clock::now() - it->second < kHeldLockMemory;
}

void noteLockWait(const struct stat& st, bool timedOut) {
    auto& held = heldLocks();
    std::lock_guard lock(held.mutex);
    if (timedOut)
        held.timedOut[{st.st_dev, st.st_ino}] = std::chrono::steady_clock::now();
    else
        held.timedOut.erase({st.st_dev, st.st_ino});
}

} // namespace

double PrivateDirectory::lockWaitLimit() {
    return lockWaitLimitSeconds().load();
}

void PrivateDirectory::setLockWaitLimit(double seconds) {
    lockWaitLimitSeconds().store(seconds);
}

std::optional<std::filesystem::path> PrivateDirectory::relativeToDataRoot(const std::filesystem::path& path) {
    // The comparison is lexical only: nothing is looked up on disk, so links in either path are
    // taken as written.
    auto root = dataRoot().lexically_normal();
    // A root written with a trailing slash, such as "/data/app/", ends in an empty name. Dropping
    // it lets the component walk below match.
    if (root.has_parent_path() && root.filename().empty())
        root = root.parent_path();
    // Normalizing first removes "." and resolvable "..". Root "/data/app" with path
    // "/data/app/x/./y" gives "x/y", while "/data/app/../other" becomes "/data/other" and is
    // refused. The root itself gives an empty path.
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
    // Never repairs: a link or file where a folder belongs is reported, not moved.
    return open(relative, create, false, problem);
}

std::optional<PrivateDirectory> PrivateDirectory::openRepairing(const std::filesystem::path& relative,
                                                                std::string& problem) {
    // Always creates missing folders, since a repaired entry must be made anew.
    return open(relative, true, true, problem);
}

std::optional<PrivateDirectory> PrivateDirectory::open(const std::filesystem::path& relative, bool create,
                                                       bool repair, std::string& problem) {
    // An empty problem on failure means only that the folder is not there and create was false.
    // Every other failure fills it.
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
    // The root is checked for its owner only, not for its mode.
    if (::fstat(current.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        problem = path.string() + ": it belongs to another user";
        return std::nullopt;
    }
    for (const auto& component : relative) {
        const std::string name = component.string();
        if (name.empty() || name == "." || name == "/")
            continue;
        path /= name;
        // ".." is refused rather than walked, so the path can never climb above the data root.
        if (name == "..") {
            problem = path.string() + ": not a folder under the data root";
            return std::nullopt;
        }
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(current.get(), name.c_str(), flags);
        // ELOOP means a link, and ENOTDIR means something else that is not a folder. Either is
        // moved aside and then treated as missing, so the create below makes the folder. If
        // fstatat finds a folder after all, nothing is moved, mkdirat reports EEXIST, and the open
        // is simply tried again.
        if (fd < 0 && repair && (errno == ELOOP || errno == ENOTDIR)) {
            const int error = errno;
            struct stat entry {};
            if (::fstatat(current.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(entry.st_mode)) {
                // The entry is moved aside through a temporary view of the folder walked so far,
                // built over a duplicate of its descriptor.
                const PrivateDirectory parent(FileDescriptor(::dup(current.get())), path.parent_path());
                std::string why;
                if (!parent.moveDamagedAside(name, whatItIs(entry) + " where a folder belongs", why)) {
                    problem = path.string() + ": " + openFailure(current.get(), name, error) +
                              " and cannot be moved aside: " + why;
                    return std::nullopt;
                }
            }
            errno = ENOENT;
        }
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST is accepted because another process may make the same folder between the open
            // and the mkdirat.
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
        // Every folder below the root must be the user's, and group or other access is removed on
        // the way. An empty why means fstat itself failed.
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
        // A missing file returns the result as it was first made, with no problem text.
        if (errno == ENOENT)
            return result;
        const int error = errno;
        result.status =
            isLink(m_fd.get(), name) ? PrivateFileRead::Status::Refused : PrivateFileRead::Status::Failed;
        result.problem = openFailure(m_fd.get(), name, error);
        return result;
    }
    // From here, Refused is the status for an entry of the wrong kind or with the wrong rights.
    // Only system errors switch it to Failed.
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
        // Asking for one byte more than the room left catches a file that grew past its stat size.
        // With limit 100 and a file grown to 200 bytes, the first read asks for 101, gets 101, and
        // tooLarge is returned.
        const size_t room = remaining >= sizeof buffer ? sizeof buffer : remaining + 1;
        const ssize_t n = ::read(fd.get(), buffer, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = PrivateFileRead::Status::Failed;
            result.problem = errorText(errno);
            return result;
        }
        // With limit 0 an empty file still reads: the one byte asked for comes back as end of
        // file.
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
    // A folder in the name's place would make the final rename fail, so it is moved aside first. A
    // link or file there is simply replaced.
    if (auto st = status(name); st && S_ISDIR(st->st_mode)) {
        std::string why;
        if (!moveDamagedAside(name, "a folder where a file belongs", why)) {
            problem = "a folder is in its place and cannot be moved aside: " + why;
            return false;
        }
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The name is dot-prefixed and random, tried up to 100 times while the name already
        // exists. O_EXCL with O_NOFOLLOW never opens a file or link someone placed under that
        // name.
        temp = "." + name + ".tmp-" + randomSuffix();
        fd = ::openat(m_fd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        problem = "no temporary file: " + errorText(errno);
        return false;
    }
    // fchmod sets exactly 0600 whatever the umask left (umask 0200 would give 0400). fsync puts
    // the content on disk before the name points to it.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, contents) && ::fsync(fd) == 0;
    // errno is saved before close can change it. It is used only when a step failed.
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
        // Any of these three codes is reported as a folder in the name's place.
        problem = error == EISDIR || error == ENOTEMPTY || error == EEXIST ? "a folder is in its place"
                                                                           : errorText(error);
        return false;
    }
    ::fsync(m_fd.get());
    // The folder was synced just above so that the rename itself lasts; a failure of that sync is
    // not reported.
    return true;
}

std::optional<FileDescriptor> PrivateDirectory::lock(const std::string& name, bool wait,
                                                     std::string& problem) const {
    FileDescriptor fd;
    // A second try only after something in the lock's place was moved aside.
    for (int attempt = 0; attempt < 2 && !fd; ++attempt) {
        // O_CREAT makes the lock file on first use. O_NONBLOCK keeps a named pipe in its place
        // from blocking the open, and O_NOFOLLOW makes a link fail.
        fd =
            FileDescriptor(::openat(m_fd.get(), name.c_str(),
                                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
        const int error = errno;
        struct stat st {};
        if (fd && ::fstat(fd.get(), &st) != 0) {
            problem = errorText(errno);
            return std::nullopt;
        }
        if (fd && S_ISREG(st.st_mode))
            break;
        // A failed open with nothing there, or with a plain file there, is reported as a plain
        // error. A link, folder or other kind found by fstatat goes on to be moved aside.
        if (!fd &&
            (::fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode))) {
            problem = errorText(error);
            return std::nullopt;
        }
        fd.reset();
        std::string why;
        // Only the first attempt may move something aside. A wrong kind found on the second
        // attempt ends with "it is not a plain file".
        if (attempt > 0 || !moveDamagedAside(name, whatItIs(st) + " where a lock file belongs", why)) {
            problem = (attempt > 0 ? "it is not a plain file" : whatItIs(st) + " is in its place") +
                      (why.empty() ? std::string() : " and cannot be moved aside: " + why);
            return std::nullopt;
        }
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        problem = errorText(errno);
        return std::nullopt;
    }
    // A lock file with group or other access is made 0600 rather than refused.
    if (!checkOwnAndPrivate(fd.get(), st, 0600, false, problem))
        return std::nullopt;
    // A lock that outlasted a whole wait within the last kHeldLockMemory is tried once only, even
    // when waiting was asked for.
    const bool waitAtAll = wait && !recentlyFoundHeld(st);
    const double limit = waitAtAll ? lockWaitLimit() : 0.0;
    const int error = lockWithin(fd.get(), limit);
    // Only waiting calls touch the memory. A success clears it and a timeout of a real wait
    // refreshes it. A failed single try leaves the old time, so the memory runs out
    // kHeldLockMemory after the last real timeout.
    if (wait && (error == 0 || (waitAtAll && error == EWOULDBLOCK)))
        noteLockWait(st, error != 0);
    // With a limit of 0.5 s, a timeout reads as kLockHeldElsewhere followed by " for more than 500
    // ms".
    if (error != 0) {
        if (error != EWOULDBLOCK)
            problem = errorText(error);
        else if (waitAtAll)
            problem = std::string(kLockHeldElsewhere) + " for more than " +
                      std::to_string(int(limit * 1000)) + " ms";
        else if (wait)
            problem = std::string(kLockHeldElsewhere) + ", as at the last wait for it";
        else
            problem = kLockHeldElsewhere;
        return std::nullopt;
    }
    // The lock lasts as long as the returned descriptor stays open.
    return fd;
}

std::optional<struct stat> PrivateDirectory::status(const std::string& name) const {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW describes a link itself. Any failure, a missing entry included, gives
    // nothing.
    if (::fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

std::vector<std::pair<unsigned long, bool>> PrivateDirectory::asideNumbers(const std::string& name,
                                                                           const std::string& suffix) const {
    std::vector<std::pair<unsigned long, bool>> numbers;
    // A fresh descriptor for the same folder is opened because fdopendir takes over the one it is
    // given and closedir closes it, while m_fd must stay open.
    const int fd = ::openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return numbers;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return numbers;
    }
    const std::string prefix = name + suffix;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.size() <= prefix.size() || entryName.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = entryName.substr(prefix.size());
        // Only 1 to 9 digits without a leading zero count, so the number fits an unsigned long and
        // each number has one spelling. "log.damaged-12" gives 12, while "-007" and "-0" are
        // skipped.
        if (digits.size() > 9 || digits.front() == '0' ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const auto st = status(entryName);
        // The flag marks folders, which moveAside never deletes when pruning.
        numbers.emplace_back(std::stoul(digits), st && S_ISDIR(st->st_mode));
    }
    ::closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::optional<std::string> PrivateDirectory::moveAside(const std::string& name, const std::string& suffix,
                                                       std::string& problem) const {
    // One above the newest, so the numbers tell the order in which entries went aside.
    const auto before = asideNumbers(name, suffix);
    // With "-3" and "-7" already present, the first try is "-8"; a gap below the highest number is
    // never filled.
    const unsigned long first = before.empty() ? 1 : before.back().first + 1;
    std::optional<std::string> moved;
    for (unsigned long n = first; n < first + 10000 && !moved; ++n) {
        const std::string aside = name + suffix + std::to_string(n);
        // RENAME_NOREPLACE keeps an entry that appears under the chosen name meanwhile from being
        // overwritten. EEXIST moves on to the next number.
        if (::renameat2(m_fd.get(), name.c_str(), m_fd.get(), aside.c_str(), RENAME_NOREPLACE) == 0) {
            moved = aside;
            break;
        }
        if (errno == EEXIST)
            continue;
        if (errno == EINVAL) { // a file system without the no-replace rename
            if (status(aside))
                continue;
            if (::renameat(m_fd.get(), name.c_str(), m_fd.get(), aside.c_str()) == 0) {
                moved = aside;
                break;
            }
        }
        // Any other error, or a failed fallback rename, ends the move.
        problem = errorText(errno);
        return std::nullopt;
    }
    if (!moved) {
        problem = "no free name to move it to";
        return std::nullopt;
    }
    // Entries aside are kept for a person to look at, not without end.
    std::vector<unsigned long> files;
    for (const auto& [number, isFolder] : asideNumbers(name, suffix))
        if (!isFolder)
            files.push_back(number);
    // Files are removed lowest number first until only the newest kAsideKept remain. Folders are
    // never removed, and unlink failures are ignored.
    for (size_t i = 0; i + kAsideKept < files.size(); ++i)
        ::unlinkat(m_fd.get(), (name + suffix + std::to_string(files[i])).c_str(), 0);
    return moved;
}

bool PrivateDirectory::moveDamagedAside(const std::string& name, const std::string& why,
                                        std::string& problem) const {
    // moveAside fills the problem text when the rename fails.
    const auto aside = moveAside(name, ".damaged-", problem);
    if (!aside)
        return false;
    Log::write(pathOf(name).string() + " was " + why + "; moved aside to " + pathOf(*aside).string() +
               " and made anew");
    return true;
}

bool PrivateDirectory::remove(const std::string& name, std::string& problem) const {
    // An entry already gone counts as removed. A folder is not removed, because unlinkat without
    // AT_REMOVEDIR refuses it with EISDIR.
    if (::unlinkat(m_fd.get(), name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    problem = errno == EISDIR ? "a folder is in its place" : errorText(errno);
    return false;
}

std::string PrivateDirectory::descriptorPath(const std::string& name) const {
    // The path reaches the entry through this process's descriptor, so it works only in this
    // process and only while m_fd stays open.
    return "/proc/self/fd/" + std::to_string(m_fd.get()) + "/" + name;
}

} // namespace platform
