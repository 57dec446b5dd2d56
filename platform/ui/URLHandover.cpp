/*
 * Hands URLs to other programs. Schemes are validated and lower-cased. Each executable is recorded
 * in both a process-wide map and a <scheme>.app file, so other processes can find it. A URL is
 * written as one line to the scheme's Unix socket, where a listener of the same user must answer
 * "OK". Otherwise the recorded executable, or xdg-open for desktop schemes, is spawned detached,
 * and a thread reaps it. stateMutex guards the map and the desktop opener. File reads and writes
 * happen outside the lock.
 */
#include "platform/ui/URLHandover.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrivateDirectory.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that children inherit this process's environment.
extern char** environ;

namespace platform {

namespace {

// Bounds each blocked send or recv in sendLine, so a listener that never answers holds the caller
// only a few seconds.
constexpr double kReplyTimeoutSeconds = 5.0;

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::filesystem::path>& registeredExecutables() {
    static std::map<std::string, std::filesystem::path> executables;
    return executables;
}

std::function<bool(const std::string&)>& desktopOpener() {
    static std::function<bool(const std::string&)> opener;
    return opener;
}

// Splits the seconds into whole seconds and microseconds: 2.5 gives tv_sec 2 and tv_usec 500000.
// The limit applies to both reading and writing.
void setTimeouts(int fd, double seconds) {
    timeval tv{};
    tv.tv_sec = time_t(seconds);
    tv.tv_usec = suseconds_t((seconds - double(tv.tv_sec)) * 1e6);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// SO_PEERCRED yields the uid of the process at the other end. Failure to read it counts as a
// different user, so no URL is sent.
bool sameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

// Writes one line to the scheme's socket and waits for the listener's "OK". The socket is
// reached through the run folder's descriptor, so no link in the folder's place redirects it.
bool sendLine(const std::string& socketName, const std::string& line) {
    std::string problem;
    const auto folder = PrivateDirectory::open(URLHandover::kRunFolder, false, problem);
    if (!folder)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = folder->descriptorPath(socketName);
    // sun_path must hold the text and its terminating zero. A path that would not fit is refused
    // rather than cut short.
    if (text.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    // The peer's user is checked before anything is written.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && sameUser(fd)) {
        setTimeouts(fd, kReplyTimeoutSeconds);
        const std::string message = line + "\n";
        size_t sent = 0;
        // Sends until the whole line is out. EINTR retries; an error or a zero return stops early
        // and leaves ok false. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        while (sent < message.size()) {
            const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        if (sent == message.size()) {
            ::shutdown(fd, SHUT_WR);
            // After the write side is shut, exactly three bytes are awaited. "NO\n", a short reply
            // or a timeout all leave false.
            char reply[3] = {};
            size_t got = 0;
            while (got < sizeof reply) {
                const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            ok = got == sizeof reply && std::memcmp(reply, "OK\n", 3) == 0;
        }
    }
    ::close(fd);
    return ok;
}

// Starts the program in a session of its own, without waiting for it; it is reaped when it ends.
// Starts the program apart from this one. With a URL that it is to open, a failure is logged as one
// line that names the URL and why: the program could not start, or it ended with a failure.
bool spawnDetached(const std::vector<std::string>& arguments, bool searchPath,
                   const std::string& opening = {}) {
    // argv points into the strings of arguments, which outlive the spawn call.
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with no blocked signals, whatever the calling thread had blocked.
    // POSIX_SPAWN_SETSID puts the child in its own session, apart from this process's terminal.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    // posix_spawnp searches PATH, which serves xdg-open. posix_spawn takes argv[0] as a path.
    const int result = searchPath ? posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ)
                                  : posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number instead of setting errno, hence strerror(result).
    if (result != 0) {
        if (opening.empty())
            Log::write("Could not start " + arguments[0] + ": " + std::strerror(result));
        else
            Log::write("Could not open " + opening + ": no opener could start (" + arguments[0] + ": " +
                       std::strerror(result) + ")");
        return false;
    }
    // One detached thread per child waits for it, so the child does not linger unreaped. It
    // captures copies, because arguments may be gone by then.
    std::thread([pid, program = arguments[0], opening] {
        int status = 0;
        pid_t waited = 0;
        while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // Without a URL to name, or when waitpid fails, the outcome is not logged.
        if (waited != pid || opening.empty())
            return;
        // For example, xdg-open exiting with 3 logs "ended with status 3". Exit status 0 logs
        // nothing.
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Log::write("Could not open " + opening + ": " + program + " ended with status " +
                       std::to_string(WEXITSTATUS(status)));
        else if (WIFSIGNALED(status))
            Log::write("Could not open " + opening + ": " + program + " ended by signal " +
                       std::to_string(WTERMSIG(status)));
    }).detach();
    return true;
}

} // namespace

std::optional<std::string> URLHandover::schemeOfURL(const std::string& url) {
    if (url.empty() || url.size() > kMaximumLength)
        return std::nullopt;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f)
            return std::nullopt;
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])))
        return std::nullopt;
    for (char& c : scheme) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '.' && c != '-')
            return std::nullopt;
        c = char(std::tolower(u));
    }
    return scheme;
}

std::filesystem::path URLHandover::runDirectory() {
    return dataRoot() / kRunFolder;
}

std::filesystem::path URLHandover::socketPath(const std::string& scheme) {
    return runDirectory() / (scheme + ".sock");
}

// The scheme is checked by appending ':' and asking schemeOfURL. An invalid scheme is ignored
// silently. A valid one is stored in lower case, so "MyApp" and "myapp" share one entry.
void URLHandover::registerApplication(const std::string& scheme, const std::filesystem::path& executable) {
    const auto valid = schemeOfURL(scheme + ":");
    if (!valid)
        return;
    {
        std::lock_guard lock(stateMutex());
        registeredExecutables()[*valid] = executable;
    }
    writeFileAtomically(runDirectory() / (*valid + ".app"), executable.string());
}

// The in-process map is tried first, then the .app file with trailing newlines trimmed. Either
// path is returned only when access reports it executable.
std::optional<std::filesystem::path> URLHandover::applicationExecutable(const std::string& scheme) {
    const auto valid = schemeOfURL(scheme + ":");
    if (!valid)
        return std::nullopt;
    std::optional<std::filesystem::path> path;
    {
        std::lock_guard lock(stateMutex());
        if (auto it = registeredExecutables().find(*valid); it != registeredExecutables().end())
            path = it->second;
    }
    if (!path) {
        if (auto recorded = readFile(runDirectory() / (*valid + ".app"))) {
            while (!recorded->empty() && (recorded->back() == '\n' || recorded->back() == '\r'))
                recorded->pop_back();
            if (!recorded->empty())
                path = *recorded;
        }
    }
    if (path && ::access(path->c_str(), X_OK) == 0)
        return path;
    return std::nullopt;
}

// A socket file that exists counts, whether or not a listener answers on it.
bool URLHandover::isApplicationScheme(const std::string& scheme) {
    std::error_code error;
    return applicationExecutable(scheme) || std::filesystem::exists(socketPath(scheme), error);
}

// An invalid URL, the empty text included, gives false without touching any socket.
bool URLHandover::sendToRunningApplication(const std::string& url) {
    const auto scheme = schemeOfURL(url);
    return scheme && sendToRunningApplication(*scheme, url);
}

// A missing socket gives false without connecting.
bool URLHandover::sendToRunningApplication(const std::string& scheme, const std::string& url) {
    const auto path = socketPath(scheme);
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    return sendLine(path.filename().string(), url);
}

// The executable gets the URL as its only argument. A failure to start is logged as "Could not
// start", and its exit status is not logged.
bool URLHandover::launchApplication(const std::string& url) {
    const auto scheme = schemeOfURL(url);
    if (!scheme)
        return false;
    const auto executable = applicationExecutable(*scheme);
    if (!executable) {
        Log::write("No application is installed for the scheme \"" + *scheme + "\"");
        return false;
    }
    return spawnDetached({executable->string(), url}, false);
}

// Launching happens only when no running application took the URL: there is no socket, the
// listener refused, or no "OK" arrived in time.
bool URLHandover::openApplicationURL(const std::string& url) {
    return sendToRunningApplication(url) || launchApplication(url);
}

// An exact comparison, so callers pass the lower-cased scheme from schemeOfURL.
bool URLHandover::isDesktopScheme(const std::string& scheme) {
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

bool URLHandover::openWithDesktop(const std::string& url) {
    const auto scheme = schemeOfURL(url);
    if (!scheme || !isDesktopScheme(*scheme))
        return false;
    // The opener is copied under the lock and called outside it, so an opener may call
    // setDesktopOpener without deadlocking.
    std::function<bool(const std::string&)> opener;
    {
        std::lock_guard lock(stateMutex());
        opener = desktopOpener();
    }
    if (opener)
        return opener(url);
    // True means xdg-open started, not that the URL opened. Later failures only reach the log.
    return spawnDetached({"xdg-open", url}, true, url);
}

// An empty function makes openWithDesktop fall back to xdg-open.
void URLHandover::setDesktopOpener(std::function<bool(const std::string&)> opener) {
    std::lock_guard lock(stateMutex());
    desktopOpener() = std::move(opener);
}

} // namespace platform
