#include "platform/ui/Application.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"
#include "platform/ui/Window.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <thread>

namespace platform {

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

Application& Application::sharedApplication() {
    static Application application;
    return application;
}

void Application::launch(std::shared_ptr<ApplicationDelegate> delegate, ApplicationInfo info,
                         std::optional<std::string> launchURL) {
    m_delegate = std::move(delegate);
    m_info = std::move(info);
    m_state = ApplicationState::Active;
    if (!m_delegate)
        return;
    if (!m_info.mainStoryboardName.empty()) {
        auto window = std::make_shared<Window>();
        if (auto storyboard = Storyboard::storyboardWithName(m_info.mainStoryboardName))
            window->setRootViewController(storyboard->instantiateInitialViewController());
        m_delegate->setWindow(window);
    }
    LaunchOptions options;
    if (launchURL && handleableURL(*launchURL))
        options.url = launchURL;
    const bool launched = m_delegate->applicationDidFinishLaunchingWithOptions(*this, options);
    if (auto window = m_delegate->window(); window && (window->isHidden() || !window->isKeyWindow()))
        window->makeKeyAndVisible();
    if (launched && options.url)
        dispatchMain([url = *options.url] { Application::sharedApplication().handleOpenURL(url); });
}

bool Application::handleableURL(const std::string& url) const {
    const auto scheme = URLHandover::schemeOfURL(url);
    return scheme && !m_info.urlScheme.empty() && *scheme == lowered(m_info.urlScheme);
}

void Application::enterBackground() {
    if (m_state == ApplicationState::Background)
        return;
    m_state = ApplicationState::Background;
    NotificationCenter::defaultCenter().postNotification(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (m_state != ApplicationState::Background)
        return;
    m_state = ApplicationState::Inactive;
    NotificationCenter::defaultCenter().postNotification(kApplicationWillEnterForegroundNotification);
    m_state = ApplicationState::Active;
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    if (!m_delegate || !handleableURL(url))
        return false;
    auto delegate = m_delegate;
    return delegate->applicationOpenURL(*this, url, sourceApplication, std::any{});
}

bool Application::canOpenURL(const std::string& url) const {
    const auto scheme = URLHandover::schemeOfURL(url);
    if (!scheme)
        return false;
    return handleableURL(url) || URLHandover::isApplicationScheme(*scheme) ||
           URLHandover::isDesktopScheme(*scheme);
}

bool Application::openURL(const std::string& url) {
    const auto scheme = URLHandover::schemeOfURL(url);
    if (!scheme) {
        Log::write("Not a URL that can be opened");
        return false;
    }
    if (handleableURL(url)) {
        dispatchMain([url] { Application::sharedApplication().handleOpenURL(url); });
        return true;
    }
    if (URLHandover::isApplicationScheme(*scheme))
        return URLHandover::openApplicationURL(url);
    if (URLHandover::isDesktopScheme(*scheme))
        return URLHandover::openWithDesktop(url);
    Log::write("No application opens URLs of the scheme \"" + *scheme + "\"");
    return false;
}

StatusBarStyle Application::statusBarStyle() const {
    auto window = keyWindow();
    if (!window)
        return StatusBarStyle::Default;
    std::shared_ptr<ViewController> top;
    const bool pad = Device::current().isPad();
    for (const auto& controller : window->presentationChain())
        if (!top || !pad || controller->modalPresentationStyle() == ModalPresentationStyle::FullScreen)
            top = controller;
    if (!top)
        return StatusBarStyle::Default;
    while (auto child = top->childViewControllerForStatusBarStyle())
        top = child;
    return top->preferredStatusBarStyle();
}

void Application::terminate() {
    RunLoop::main().stop();
}

void Application::reset() {
    auto delegate = std::move(m_delegate);
    m_delegate.reset();
    m_keyWindow.reset();
    m_state = ApplicationState::Active;
    m_info = ApplicationInfo{};
    m_networkActivity = false;
    delegate.reset();
}

namespace {

// SIGINT and SIGTERM end the run loop; SIGUSR1 and SIGUSR2 move the application to the background
// and back. The signals are blocked in every thread and taken here.
class SignalThread {
public:
    SignalThread() {
        sigemptyset(&m_signals);
        for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2})
            sigaddset(&m_signals, signal);
        pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
        m_signalFd = signalfd(-1, &m_signals, SFD_CLOEXEC);
        m_stopFd = eventfd(0, EFD_CLOEXEC);
        m_thread = std::thread([this] { run(); });
    }
    ~SignalThread() {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(m_stopFd, &one, sizeof one);
        m_thread.join();
        ::close(m_signalFd);
        ::close(m_stopFd);
    }

private:
    // Sleeps until a signal comes or the thread is told to stop: an idle program takes no CPU.
    void run() {
        for (;;) {
            pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            signalfd_siginfo info{};
            if (::read(m_signalFd, &info, sizeof info) != ssize_t(sizeof info))
                continue;
            const int signal = int(info.ssi_signo);
            if (signal == SIGINT || signal == SIGTERM)
                dispatchMain([] { Application::sharedApplication().terminate(); });
            else if (signal == SIGUSR1)
                dispatchMain([] { Application::sharedApplication().enterBackground(); });
            else if (signal == SIGUSR2)
                dispatchMain([] { Application::sharedApplication().enterForeground(); });
        }
    }

    sigset_t m_signals;
    int m_signalFd = -1;
    int m_stopFd = -1;
    std::thread m_thread;
};

std::optional<std::string> executablePath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path.string();
}

} // namespace

int applicationMain(int argc, char** argv,
                    const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate,
                    ApplicationInfo info) {
    SignalThread signals;
    std::optional<std::string> launchURL;
    const std::string scheme = lowered(info.urlScheme);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--device" && i + 1 < argc) {
            if (!Device::current().applyProfile(argv[++i]))
                Log::write("Unknown device profile \"" + std::string(argv[i]) + "\"");
        } else if (argument.rfind("--device=", 0) == 0) {
            if (!Device::current().applyProfile(argument.substr(9)))
                Log::write("Unknown device profile \"" + argument.substr(9) + "\"");
        } else if (!launchURL && !scheme.empty() && URLHandover::schemeOfURL(argument) == scheme) {
            launchURL = argument;
        }
    }

    std::unique_ptr<URLListener> listener;
    if (!scheme.empty()) {
        listener = URLListener::listen(
            scheme, [](const std::string& url) { Application::sharedApplication().handleOpenURL(url); });
        if (!listener) {
            // Another process of the scheme runs: hand it the URL (or just bring it to the front).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!URLHandover::sendToRunningApplication(scheme, launchURL.value_or(std::string()))) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    Log::write("The running application of \"" + scheme + "\" does not answer");
                    return 1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return 0;
        }
        if (auto path = executablePath())
            URLHandover::registerApplication(scheme, *path);
    }

    auto& loop = RunLoop::main();
    loop.bindToCurrentThread();
    auto& application = Application::sharedApplication();
    application.launch(makeDelegate ? makeDelegate() : nullptr, info, launchURL);
    loop.run();
    listener.reset();
    application.reset();
    return 0;
}

} // namespace platform
