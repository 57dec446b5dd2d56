#pragma once

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <initializer_list>

#include <csignal>

namespace platform {

// Signals taken on the main run loop, with no handler and no thread of their own: they are
// blocked in the calling thread, and so in every thread it starts afterwards, and read from a
// descriptor that the run loop waits on with everything else. Made first in main, before any
// other thread starts; the signals stay blocked after it goes (they would otherwise end the
// process). Main thread only.
class SignalWatch {
public:
    SignalWatch(std::initializer_list<int> signals, std::function<void(int)> onSignal);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // False when the descriptor could not be made (the signals then keep their default actions).
    bool isWatching() const { return m_fd >= 0; }

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    sigset_t m_signals;
    int m_fd = -1;
    DescriptorWatch m_watch;
};

} // namespace platform
