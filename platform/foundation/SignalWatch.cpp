/*
 * Delivers the chosen signals as callbacks on the main run loop. The constructor opens a signalfd
 * for them, blocks them and watches the descriptor; each read passes one signal number to the
 * callback.
 */
#include "platform/foundation/SignalWatch.h"

#include "platform/foundation/Log.h"

#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace platform {

SignalWatch::SignalWatch(std::initializer_list<int> signals, std::function<void(int)> onSignal)
    : m_onSignal(std::move(onSignal)) {
    sigemptyset(&m_signals);
    for (int signal : signals)
        sigaddset(&m_signals, signal);
    m_fd = ::signalfd(-1, &m_signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0) {
        Log::write(std::string("Signals cannot be watched: ") + std::strerror(errno));
        return;
    }
    // Blocked only once the descriptor exists, so a failed signalfd leaves the default actions.
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    m_watch = RunLoop::watchReadable(m_fd, [this] { readSignals(); });
}

SignalWatch::~SignalWatch() {
    // The watch ends before the close, so no callback reads a closed or reused descriptor.
    m_watch.cancel();
    if (m_fd >= 0)
        ::close(m_fd);
}

void SignalWatch::readSignals() {
    signalfd_siginfo info{};
    // Reads until the nonblocking descriptor has nothing left, handling every queued signal in one
    // call.
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) {
        if (m_onSignal)
            m_onSignal(int(info.ssi_signo));
    }
}

} // namespace platform
