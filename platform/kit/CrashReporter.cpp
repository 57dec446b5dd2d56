#include "platform/kit/CrashReporter.h"

#include "platform/foundation/DataRoot.h"
#include "platform/foundation/Log.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <iterator>
#include <mutex>
#include <unistd.h>

namespace platform {

namespace {

// Everything the handler needs is prepared at start: it may only call async-signal-safe
// functions, so it neither allocates nor formats with the standard library.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaximumFrames = 128;
constexpr size_t kAlternateStackSize = 64 * 1024;

char g_directory[PATH_MAX];
char g_executable[PATH_MAX];
alignas(16) char g_alternateStack[kAlternateStackSize];
std::atomic<bool> g_started{false};
struct sigaction g_previousActions[std::size(kSignals)];
volatile sig_atomic_t g_handling = 0;

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// A small fixed buffer that texts and numbers are appended to without allocating.
struct Text {
    char data[PATH_MAX + 256];
    size_t length = 0;

    void append(const char* text) {
        while (*text && length + 1 < sizeof(data))
            data[length++] = *text++;
        data[length] = '\0';
    }
    void appendNumber(unsigned long long value, unsigned base = 10) {
        char digits[32];
        size_t n = 0;
        do {
            const unsigned digit = unsigned(value % base);
            digits[n++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 && n < sizeof(digits));
        while (n > 0 && length + 1 < sizeof(data))
            data[length++] = digits[--n];
        data[length] = '\0';
    }
};

void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

void writeReport(int signal, const siginfo_t* info) {
    const unsigned long long now = static_cast<unsigned long long>(::time(nullptr));
    const unsigned long long pid = static_cast<unsigned long long>(::getpid());

    Text path;
    path.append(g_directory);
    path.append("/crash-");
    path.appendNumber(now);
    path.append("-");
    path.appendNumber(pid);
    path.append(".txt");
    const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    Text header;
    header.append("Crash report\nSignal: ");
    header.appendNumber(unsigned(signal));
    header.append(" (");
    header.append(signalName(signal));
    header.append(")\nAddress: 0x");
    header.appendNumber(reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16);
    header.append("\nProcess: ");
    header.appendNumber(pid);
    header.append("\nExecutable: ");
    header.append(g_executable);
    header.append("\nTime: ");
    header.appendNumber(now);
    header.append("\nBacktrace:\n");
    writeAll(fd, header.data, header.length);

    void* frames[kMaximumFrames];
    const int count = ::backtrace(frames, kMaximumFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
}

void handleSignal(int signal, siginfo_t* info, void*) {
    // A second fault while writing ends the process by the default action at once.
    if (!g_handling) {
        g_handling = 1;
        const int savedErrno = errno;
        writeReport(signal, info);
        errno = savedErrno;
    }
    // The handler was reset to the default on entry: a fault happens again when the handler
    // returns; a sent signal is sent once more and ends the process on return.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

std::mutex& startMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

void CrashReporter::start() {
    std::lock_guard lock(startMutex());
    if (g_started)
        return;

    const auto directory = reportsDirectory();
    if (!makePrivateDirectories(directory))
        Log::write("The crash report folder cannot be made: " + directory.string());
    const std::string text = directory.string();
    std::strncpy(g_directory, text.c_str(), sizeof(g_directory) - 1);
    const ssize_t n = ::readlink("/proc/self/exe", g_executable, sizeof(g_executable) - 1);
    g_executable[n > 0 ? n : 0] = '\0';

    // The first backtrace loads what it needs, which may allocate: never inside the handler.
    void* frames[2];
    ::backtrace(frames, 2);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    ::sigaltstack(&stack, nullptr); // a stack overflow is reported too

    struct sigaction action {};
    action.sa_sigaction = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previousActions[i]);
    g_started = true;
}

void CrashReporter::stop() {
    std::lock_guard lock(startMutex());
    if (!g_started)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &g_previousActions[i], nullptr);
    g_started = false;
}

bool CrashReporter::isStarted() {
    return g_started;
}

std::filesystem::path CrashReporter::reportsDirectory() {
    return dataRoot() / kReportsFolder;
}

} // namespace platform
