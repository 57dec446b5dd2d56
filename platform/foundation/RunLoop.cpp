#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

namespace platform {

RunLoop& RunLoop::main() {
    // Never destroyed: other threads may queue work until the process ends, and work dropped at
    // exit would release screens after the singletons that they talk to on their way out.
    static RunLoop* const loop = new RunLoop();
    return *loop;
}

RunLoop::RunLoop() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void RunLoop::notifyLocked() {
    if (!m_sleeping || m_wakeFd < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes the loop, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

DelayedCall::DelayedCall(DelayedCall&& other) noexcept : m_loop(std::move(other.m_loop)), m_key(other.m_key) {
    other.m_loop.reset();
}

DelayedCall& DelayedCall::operator=(DelayedCall&& other) noexcept {
    if (this != &other) {
        cancel();
        m_loop = std::move(other.m_loop);
        m_key = other.m_key;
        other.m_loop.reset();
    }
    return *this;
}

DelayedCall::~DelayedCall() {
    cancel();
}

void DelayedCall::cancel() {
    auto anchor = m_loop.lock();
    m_loop.reset();
    if (!anchor)
        return;
    // Destroyed here, outside the loop's lock: what the call captured may dispatch as it goes.
    auto dropped = (*anchor)->takeTimer(m_key);
}

bool DelayedCall::isPending() const {
    auto anchor = m_loop.lock();
    return anchor && (*anchor)->hasTimer(m_key);
}

DescriptorWatch::DescriptorWatch(DescriptorWatch&& other) noexcept
    : m_loop(std::move(other.m_loop)), m_id(other.m_id) {
    other.m_loop.reset();
}

DescriptorWatch& DescriptorWatch::operator=(DescriptorWatch&& other) noexcept {
    if (this != &other) {
        cancel();
        m_loop = std::move(other.m_loop);
        m_id = other.m_id;
        other.m_loop.reset();
    }
    return *this;
}

DescriptorWatch::~DescriptorWatch() {
    cancel();
}

void DescriptorWatch::cancel() {
    auto anchor = m_loop.lock();
    m_loop.reset();
    if (!anchor)
        return;
    auto dropped = (*anchor)->takeWatch(m_id);
}

bool DescriptorWatch::isActive() const {
    auto anchor = m_loop.lock();
    return anchor && (*anchor)->hasWatch(m_id);
}

void RunLoop::dispatch(std::function<void()> work) {
    const double now = Clock::current().now();
    std::lock_guard lock(m_mutex);
    m_queue.push_back({now, std::move(work)});
    notifyLocked();
}

DelayedCall RunLoop::after(double seconds, std::function<void()> work) {
    auto& loop = main();
    const double deadline = Clock::current().now() + std::max(0.0, seconds);
    std::lock_guard lock(loop.m_mutex);
    const TimerKey key{deadline, loop.m_timerSequence++};
    loop.m_timers.emplace(key, std::move(work));
    // A loop already waiting must look at the new, maybe earlier, deadline.
    loop.m_woken = true;
    loop.notifyLocked();
    return DelayedCall(loop.m_anchor, key);
}

DescriptorWatch RunLoop::watchReadable(int fd, std::function<void()> onReadable) {
    auto& loop = main();
    std::lock_guard lock(loop.m_mutex);
    const uint64_t id = ++loop.m_watchSequence;
    loop.m_watches.emplace(id, Watch{fd, std::make_shared<std::function<void()>>(std::move(onReadable))});
    // A loop already waiting must wait on the new descriptor too.
    loop.m_woken = true;
    loop.notifyLocked();
    return DescriptorWatch(loop.m_anchor, id);
}

std::shared_ptr<std::function<void()>> RunLoop::takeWatch(uint64_t id) {
    std::lock_guard lock(m_mutex);
    auto it = m_watches.find(id);
    if (it == m_watches.end())
        return nullptr;
    auto onReadable = std::move(it->second.onReadable);
    m_watches.erase(it);
    return onReadable;
}

bool RunLoop::hasWatch(uint64_t id) const {
    std::lock_guard lock(m_mutex);
    return m_watches.count(id) != 0;
}

void RunLoop::runWatch(uint64_t id) {
    std::shared_ptr<std::function<void()>> onReadable;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_watches.find(id);
        if (it == m_watches.end())
            return;
        it->second.queued = false;
        onReadable = it->second.onReadable;
    }
    (*onReadable)();
}

std::function<void()> RunLoop::takeTimer(const TimerKey& key) {
    std::lock_guard lock(m_mutex);
    auto it = m_timers.find(key);
    if (it == m_timers.end())
        return {};
    auto work = std::move(it->second);
    m_timers.erase(it);
    return work;
}

bool RunLoop::hasTimer(const TimerKey& key) const {
    std::lock_guard lock(m_mutex);
    return m_timers.count(key) != 0;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(m_mutex);
    return m_mainThread && *m_mainThread == std::this_thread::get_id();
}

bool RunLoop::runOne() {
    std::function<void()> work;
    const double now = Clock::current().now();
    {
        std::lock_guard lock(m_mutex);
        const bool timerDue = !m_timers.empty() && m_timers.begin()->first.first <= now + Clock::kTolerance;
        // Work queued before the first due timer fell due goes first; the timer goes before any
        // work queued after that.
        const bool timerFirst =
            timerDue && (m_queue.empty() ||
                         m_timers.begin()->first.first <= m_queue.front().queuedAt + Clock::kTolerance);
        if (timerFirst) {
            work = std::move(m_timers.begin()->second);
            m_timers.erase(m_timers.begin());
        } else if (!m_queue.empty()) {
            work = std::move(m_queue.front().run);
            m_queue.pop_front();
        }
    }
    if (!work)
        return false;
    work();
    return true;
}

bool RunLoop::waitForWork(std::optional<std::chrono::steady_clock::time_point> limit, bool block) {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    std::optional<std::chrono::steady_clock::time_point> until = limit;
    {
        std::lock_guard lock(m_mutex);
        if (block) {
            if (!m_queue.empty() || m_stopRequested || m_woken) {
                m_woken = false;
                return false;
            }
            if (!m_timers.empty()) {
                if (auto due = Clock::current().realDeadline(m_timers.begin()->first.first))
                    until = until ? std::min(*until, *due) : *due;
            }
            fds.push_back({m_wakeFd, POLLIN, 0});
        } else {
            until = std::chrono::steady_clock::now();
        }
        for (const auto& [id, watch] : m_watches) {
            if (!watch.queued) {
                fds.push_back({watch.fd, POLLIN, 0});
                ids.push_back(id);
            }
        }
        if (fds.empty())
            return false;
        m_sleeping = block;
    }

    timespec timeout{};
    if (until) {
        const auto left =
            std::max(std::chrono::steady_clock::duration::zero(), *until - std::chrono::steady_clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        timeout.tv_sec = static_cast<time_t>(seconds.count());
        timeout.tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count());
    }
    const int ready = ::ppoll(fds.data(), fds.size(), until ? &timeout : nullptr, nullptr);
    if (ready < 0 && errno != EINTR)
        Log::write(std::string("The run loop cannot wait: ") + std::strerror(errno));

    std::vector<std::shared_ptr<std::function<void()>>> dropped;
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        m_sleeping = false;
        if (block)
            m_woken = false;
        if (block && (fds[0].revents & POLLIN)) {
            uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(m_wakeFd, &count, sizeof count);
        }
        const size_t first = block ? 1 : 0;
        const double now = Clock::current().now();
        for (size_t i = 0; ready > 0 && i < ids.size(); ++i) {
            const short events = fds[first + i].revents;
            auto it = m_watches.find(ids[i]);
            if (!events || it == m_watches.end() || it->second.queued || it->second.fd != fds[first + i].fd)
                continue;
            if (events & POLLNVAL) {
                // Closed while watched: it would report this for ever.
                dropped.push_back(std::move(it->second.onReadable));
                m_watches.erase(it);
                continue;
            }
            it->second.queued = true;
            m_queue.push_back({now, [this, id = ids[i]] { runWatch(id); }});
            queued = true;
        }
    }
    if (!dropped.empty())
        Log::write("A watched descriptor was closed before its watch ended");
    return queued;
}

void RunLoop::run() {
    if (!isMainThread())
        bindToCurrentThread();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopRequested) {
                m_stopRequested = false;
                return;
            }
        }
        if (!runOne())
            waitForWork(std::nullopt);
    }
}

void RunLoop::stop() {
    std::lock_guard lock(m_mutex);
    m_stopRequested = true;
    notifyLocked();
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds realTimeLimit) {
    if (!isMainThread())
        bindToCurrentThread();
    const auto limit = std::chrono::steady_clock::now() + realTimeLimit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= limit)
            return predicate();
        // The predicate may turn true on another thread without queueing work, so it is looked
        // at again every few milliseconds.
        if (!runOne())
            waitForWork(std::min(limit, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)));
    }
    return true;
}

void RunLoop::runUntilIdle() {
    if (!isMainThread())
        bindToCurrentThread();
    while (runOne() || waitForWork(std::nullopt, false)) {
    }
}

std::optional<double> RunLoop::nextTimerDeadline() const {
    std::lock_guard lock(m_mutex);
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first.first;
}

void RunLoop::wake() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    notifyLocked();
}

void RunLoop::reset() {
    std::deque<Work> queue;
    std::map<TimerKey, std::function<void()>> timers;
    {
        std::lock_guard lock(m_mutex);
        queue.swap(m_queue);
        timers.swap(m_timers);
        m_stopRequested = false;
        m_woken = false;
        // Their queued callbacks went with the queue.
        for (auto& [id, watch] : m_watches)
            watch.queued = false;
    }
    // Destroyed outside the lock: captured objects may dispatch from their destructors.
}

void dispatchMain(std::function<void()> work) {
    RunLoop::main().dispatch(std::move(work));
}

namespace {

// A fixed pool of background threads, never destroyed, as the main loop: any thread may hand it
// work until the process ends. At exit it stops, and the exit goes on once the work that runs has
// finished and every worker has ended, so nothing made before the pool goes while a worker reads
// it; work still queued is kept, neither run nor dropped, since what it holds may need what is
// already gone.
class WorkerPool {
public:
    WorkerPool() {
        const unsigned count = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    void submit(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            if (m_stopping)
                return;
        }
        // Woken once the lock is free, so the worker does not wake only to wait for it.
        m_cv.notify_one();
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_cv.notify_all();
        // Work that sleeps on the clock wakes and ends.
        Clock::current().shutdown();
        for (auto& t : m_threads) {
            // A worker that exits the process itself cannot wait for its own end.
            if (t.joinable() && t.get_id() != std::this_thread::get_id())
                t.join();
        }
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
                if (m_stopping)
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

WorkerPool& pool() {
    // The clock must outlive the pool, whose stop wakes the clock's sleepers.
    Clock::current();
    static WorkerPool* const instance = [] {
        auto* made = new WorkerPool();
        // Runs at exit where a destructor of the pool would: after the statics made later, so
        // what the work reads must be made before the pool or never be destroyed.
        std::atexit([] { pool().stop(); });
        return made;
    }();
    return *instance;
}

} // namespace

void dispatchGlobal(std::function<void()> work) {
    pool().submit(std::move(work));
}

namespace Thread {
void sleepForTimeInterval(double seconds) {
    auto& clock = Clock::current();
    clock.sleepUntil(clock.now() + seconds);
}
bool isMainThread() {
    return RunLoop::main().isMainThread();
}
} // namespace Thread

} // namespace platform
