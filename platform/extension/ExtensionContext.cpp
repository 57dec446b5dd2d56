/*
 * Queues URLs that an extension asks to open and opens them one at a time on a global queue,
 * reporting each outcome on the main queue. `openURL` appends under the mutex and starts a worker
 * only when none is draining. `drain` pops URLs until the queue is empty, clearing the flag under
 * the same lock. A URL added while a worker runs is therefore taken by that worker, and two
 * workers never run at once. `openWithPlatform` routes a URL by its scheme.
 */
#include "platform/extension/ExtensionContext.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/URLHandover.h"

namespace platform {

ExtensionContext::ExtensionContext(Opener opener) : m_opener(std::move(opener)) {}

bool ExtensionContext::openWithPlatform(const std::string& url) {
    const auto scheme = URLHandover::schemeOfURL(url);
    if (!scheme) {
        Log::write("Not a URL that can be opened");
        return false;
    }
    // Application schemes are checked before desktop schemes, so a scheme that is both goes to the
    // application.
    if (URLHandover::isApplicationScheme(*scheme))
        return URLHandover::openApplicationURL(url);
    if (URLHandover::isDesktopScheme(*scheme))
        return URLHandover::openWithDesktop(url);
    Log::write("No application opens URLs of the scheme \"" + *scheme + "\"");
    return false;
}

void ExtensionContext::openURL(const std::string& url, CompletionHandler completionHandler) {
    {
        std::lock_guard lock(m_mutex);
        // The handler is moved into the queue and later to the main queue; it runs at most once.
        m_pending.emplace_back(url, std::move(completionHandler));
        if (m_draining)
            return;
        m_draining = true;
    }
    // `shared_from_this` requires the context to be owned by a shared_ptr; the capture keeps it
    // alive until the drain ends.
    dispatchGlobal([self = shared_from_this()] { self->drain(); });
}

// Hand-over can wait on another program, so it never runs on the main thread; one worker at a
// time keeps the URLs in the order the extension asked for them.
void ExtensionContext::drain() {
    for (;;) {
        std::pair<std::string, CompletionHandler> next;
        {
            // The lock is held only to pop, so a slow opener never blocks `openURL`.
            std::lock_guard lock(m_mutex);
            if (m_pending.empty()) {
                // Cleared under the same lock as the empty check, so a racing `openURL` either
                // finds its URL taken by this worker or finds the flag false and starts a new
                // worker.
                m_draining = false;
                return;
            }
            next = std::move(m_pending.front());
            m_pending.pop_front();
        }
        // A given opener replaces the platform hand-over entirely.
        const bool opened = m_opener ? m_opener(next.first) : openWithPlatform(next.first);
        if (!opened)
            Log::write("The extension's URL was not opened");
        if (next.second)
            dispatchMain([handler = std::move(next.second), opened] { handler(opened); });
    }
}

} // namespace platform
