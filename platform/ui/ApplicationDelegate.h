#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Application;
class Window;

// What the application was launched with.
struct LaunchOptions {
    // A URL of the application's scheme that started it.
    std::optional<std::string> url;
    std::string sourceApplication;
};

// The application's delegate: told when launching has finished and asked to open URLs of the
// application's scheme. It holds the application's window, which the platform creates and sets
// before launching finishes.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(Application& application,
                                                          const LaunchOptions& options) {
        (void)application;
        (void)options;
        return true;
    }
    // Whether the URL was handled.
    virtual bool applicationOpenURL(Application& application, const std::string& url,
                                    const std::string& sourceApplication, const std::any& annotation) {
        (void)application;
        (void)url;
        (void)sourceApplication;
        (void)annotation;
        return false;
    }

    virtual std::shared_ptr<Window> window() const { return m_window; }
    virtual void setWindow(std::shared_ptr<Window> window) { m_window = std::move(window); }

private:
    std::shared_ptr<Window> m_window;
};

} // namespace platform
