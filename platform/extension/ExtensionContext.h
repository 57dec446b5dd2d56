#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace platform {

// The host's side of an extension: opens URLs for it. A URL of an installed application's scheme
// goes to that application, running or started with it; web, mail and telephone links go to the
// desktop's opener. URLs are opened off the main thread, one after the other in the order asked.
// Held by std::shared_ptr.
class ExtensionContext : public std::enable_shared_from_this<ExtensionContext> {
public:
    // Opens one URL and tells whether it was taken. Called on a background thread.
    using Opener = std::function<bool(const std::string& url)>;
    using CompletionHandler = std::function<void(bool success)>;

    // Without an opener the platform's URL hand-over opens the URLs.
    explicit ExtensionContext(Opener opener = {});

    // Returns at once; the handler, when given, learns on the main queue whether the URL opened.
    void openURL(const std::string& url, CompletionHandler completionHandler);

    // The platform's way of opening a URL outside the extension.
    static bool openWithPlatform(const std::string& url);

private:
    void drain();

    Opener m_opener;
    std::mutex m_mutex;
    std::deque<std::pair<std::string, CompletionHandler>> m_pending;
    bool m_draining = false;
};

} // namespace platform
