#pragma once

#include "platform/net/NeverDestroyed.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

class HTTPRequestOperation;

// The HTTP client's own thread: runs every transfer through one libcurl multi handle, so
// connections to a host are kept alive and reused across requests, and watches the descriptors
// of the reachability monitor. Callers hand work to it; nothing here blocks their threads. It
// sleeps until a descriptor, a deadline or handed work wakes it.
class NetworkThread {
public:
    // Requests the transfer library accepts no answer larger than this (bytes).
    static constexpr size_t kMaximumBodySize = 64u * 1024u * 1024u;

    // One running transfer (network thread only).
    struct Transfer;

    // Made on first use and never destroyed: request threads may hand it work while the process
    // exits. Its thread stops at exit, before what the thread uses goes.
    static NetworkThread& shared();

    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // Runs work on the network thread, in order (any thread).
    void post(std::function<void()> work);

    // Begins and cancels the transfer of an operation (any thread).
    void startTransfer(std::shared_ptr<HTTPRequestOperation> operation);
    void cancelTransfer(std::shared_ptr<HTTPRequestOperation> operation);

    // Network thread only: onReadable runs whenever the descriptor can be read; onTick runs every
    // interval seconds of real time.
    void watchDescriptor(int fd, std::function<void()> onReadable);
    void addTicker(double intervalSeconds, std::function<void()> onTick);

private:
    friend class NeverDestroyed<NetworkThread>;

    struct Watch {
        int fd;
        std::function<void()> onReadable;
    };
    struct Ticker {
        std::chrono::steady_clock::duration interval;
        std::chrono::steady_clock::time_point next;
        std::function<void()> onTick;
    };

    NetworkThread();
    void stop();
    void run();
    // Takes the posted work; false once the thread stops.
    bool takePostedWork(std::deque<std::function<void()>>& work);
    // Whether the thread may sleep: no work is waiting. From then on a poster wakes it.
    bool maySleep();
    void begin(const std::shared_ptr<HTTPRequestOperation>& operation);
    void cancel(const std::shared_ptr<HTTPRequestOperation>& operation);
    void collectFinished();
    void expireTransfers();
    void runDueTickers();
    // Milliseconds to sleep: until the earliest deadline, or without end when there is none.
    int waitMilliseconds();
    void complete(Transfer& transfer, int curlCode, std::optional<int64_t> failure);
    void release(void* easy);

    void* m_multi = nullptr;
    // Written by posters to wake the thread.
    int m_wakeFd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    // The thread sleeps (or is about to) and needs a wake-up for new work; set and read under m_mutex.
    bool m_sleeping = false;

    // Network thread only.
    std::unordered_map<void*, std::unique_ptr<Transfer>> m_transfers;
    std::unordered_map<const HTTPRequestOperation*, void*> m_handleOfOperation;
    std::vector<void*> m_idleHandles;
    std::vector<Watch> m_watches;
    std::vector<Ticker> m_tickers;
    // The process that made the thread: a forked child has no such thread to stop.
    int m_ownerProcess = 0;
};

} // namespace platform
