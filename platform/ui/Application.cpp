/*
 * Runs the process-wide application. applicationMain reads the command line, takes or hands over
 * the URL scheme's socket, binds the main run loop, launches the shared Application and runs until
 * terminate. The Application singleton holds the delegate, the key window as a weak reference, the
 * life-cycle state and the pending front-end request. Incoming URLs reach the delegate only when
 * their scheme equals the information's scheme in lower case; outgoing URLs go back to the
 * application, to another application or to the desktop opener. Signals map to terminate and to
 * the background and foreground moves.
 */
#include "platform/ui/Application.h"

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SignalWatch.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/URLListener.h"
#include "platform/ui/Window.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <thread>
#include <utility>

namespace platform {

namespace {

// Each byte goes through unsigned char because std::tolower on a negative char value is undefined.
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
    // Delegate, information and state are stored before the early return, so a launch without a
    // delegate still leaves an active application, only with no window.
    m_state = ApplicationState::Active;
    if (!m_delegate)
        return;
    // The window is created and handed to the delegate even when the storyboard is not found, then
    // without a root screen.
    if (!m_info.mainStoryboardName.empty()) {
        auto window = std::make_shared<Window>();
        if (auto storyboard = Storyboard::storyboardWithName(m_info.mainStoryboardName))
            window->setRootViewController(storyboard->instantiateInitialViewController());
        m_delegate->setWindow(window);
    }
    LaunchOptions options;
    // A launch URL of another scheme is dropped here and never reaches the delegate's options.
    if (launchURL && handleableURL(*launchURL))
        options.url = launchURL;
    const bool launched = m_delegate->applicationDidFinishLaunchingWithOptions(*this, options);
    // Whatever window the delegate holds after its launching call, one it set itself included, is
    // made key and visible unless it already is both.
    if (auto window = m_delegate->window(); window && (window->isHidden() || !window->isKeyWindow()))
        window->makeKeyAndVisible();
    // Only after a launch the delegate reports as successful; queued to the main run loop, so the
    // delegate sees the URL first in its options and then once more through applicationOpenURL.
    if (launched && options.url)
        dispatchMain([url = *options.url] { Application::sharedApplication().handleOpenURL(url); });
}

bool Application::handleableURL(const std::string& url) const {
    const auto scheme = URLHandover::schemeOfURL(url);
    // An empty scheme in the information matches nothing; the information's scheme is lower-cased,
    // the URL's is compared as schemeOfURL returns it.
    return scheme && !m_info.urlScheme.empty() && *scheme == lowered(m_info.urlScheme);
}

void Application::enterBackground() {
    // Repeated moves to the background post nothing.
    if (m_state == ApplicationState::Background)
        return;
    m_state = ApplicationState::Background;
    NotificationCenter::defaultCenter().postNotification(kApplicationDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    // Only a move out of the background counts; observers of the notification see the state
    // Inactive, and Active follows.
    if (m_state != ApplicationState::Background)
        return;
    m_state = ApplicationState::Inactive;
    NotificationCenter::defaultCenter().postNotification(kApplicationWillEnterForegroundNotification);
    m_state = ApplicationState::Active;
}

bool Application::handleOpenURL(const std::string& url, const std::string& sourceApplication) {
    if (!m_delegate || !handleableURL(url))
        return false;
    // The local copy keeps the delegate alive through its call even if that call leads to reset().
    auto delegate = m_delegate;
    return delegate->applicationOpenURL(*this, url, sourceApplication, std::any{});
}

void Application::bringToFront() {
    // With no front end yet the request is remembered; any number of requests before then are
    // served as one.
    if (!m_frontHandler) {
        m_frontAsked = true;
        return;
    }
    // Copied so that the handler may replace itself through setFrontHandler while it runs.
    auto handler = m_frontHandler;
    handler();
}

void Application::setFrontHandler(std::function<void()> handler) {
    m_frontHandler = std::move(handler);
    // std::exchange clears the pending flag before bringToFront runs, so a pending request is
    // served once.
    if (m_frontHandler && std::exchange(m_frontAsked, false))
        bringToFront();
}

bool Application::canOpenURL(const std::string& url) const {
    const auto scheme = URLHandover::schemeOfURL(url);
    if (!scheme)
        return false;
    // The same three checks, in the same order, as openURL makes, without opening anything.
    return handleableURL(url) || URLHandover::isApplicationScheme(*scheme) ||
           URLHandover::isDesktopScheme(*scheme);
}

bool Application::openURL(const std::string& url) {
    const auto scheme = URLHandover::schemeOfURL(url);
    if (!scheme) {
        Log::write("Not a URL that can be opened");
        return false;
    }
    // The own scheme is handled from the main queue, so true means only that it was queued, not
    // that the delegate accepted it.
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
    // The chain's first controller is always taken; after it, on a phone each later one replaces
    // it, on a pad only full-screen ones do. For a chain of A, full-screen B and form-sheet C, a
    // phone gives C and a pad gives B.
    const bool pad = Device::current().isPad();
    for (const auto& controller : window->presentationChain())
        if (!top || !pad || controller->modalPresentationStyle() == ModalPresentationStyle::FullScreen)
            top = controller;
    if (!top)
        return StatusBarStyle::Default;
    // A container may pass the question down to a child; this follows until a screen names none.
    while (auto child = top->childViewControllerForStatusBarStyle())
        top = child;
    return top->preferredStatusBarStyle();
}

void Application::terminate() {
    // Only stops the loop; applicationMain then releases the listener and resets the application.
    RunLoop::main().stop();
}

void Application::reset() {
    // The delegate is moved to a local and released last, after the rest of the state is cleared.
    auto delegate = std::move(m_delegate);
    m_delegate.reset();
    m_keyWindow.reset();
    m_state = ApplicationState::Active;
    m_info = ApplicationInfo{};
    m_networkActivity = false;
    m_frontHandler = nullptr;
    m_frontAsked = false;
    delegate.reset();
}

namespace {

// SIGINT and SIGTERM end the run loop; SIGUSR1 and SIGUSR2 move the application to the background
// and back.
void handleSignal(int signal) {
    // Any other signal number does nothing.
    auto& application = Application::sharedApplication();
    if (signal == SIGINT || signal == SIGTERM)
        application.terminate();
    else if (signal == SIGUSR1)
        application.enterBackground();
    else if (signal == SIGUSR2)
        application.enterForeground();
}

std::string programName(int argc, char** argv) {
    // A fixed name when argv[0] is missing or empty, so the usage line always names a program.
    if (argc < 1 || !argv[0] || !*argv[0])
        return "application";
    // Only the last path component, so /usr/bin/notes gives notes.
    return std::filesystem::path(argv[0]).filename().string();
}

// A command line that cannot be followed: what is wrong and the usage line on standard error, and
// the exit status of a usage error.
int usageError(const std::string& message, const std::string& usage) {
    std::fprintf(stderr, "%s\n%s\n", message.c_str(), usage.c_str());
    // Status 2 keeps command-line mistakes apart from the status 1 of socket and hand-over
    // failures.
    return 2;
}

std::optional<std::string> executablePath() {
    std::error_code error;
    // Reads the running executable's path from Linux's /proc; on failure the scheme is not
    // registered.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path.string();
}

} // namespace

int applicationMain(int argc, char** argv,
                    const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate,
                    ApplicationInfo info) {
    // First, before any other thread starts, so that every thread leaves the signals to it.
    SignalWatch signals({SIGINT, SIGTERM, SIGUSR1, SIGUSR2}, handleSignal);
    const std::string program = programName(argc, argv);
    const std::string scheme = lowered(info.urlScheme);
    const std::string usage = "usage: " + program + " [--device NAME]" +
                              (info.programOptions.empty() ? std::string() : " " + info.programOptions) +
                              (scheme.empty() ? std::string() : " [" + scheme + "://...]");
    std::optional<std::string> launchURL;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::optional<std::string> device;
        // A final --device without a value is rejected before argv[++i] would read past the last
        // argument.
        if (argument == "--device" && i + 1 == argc)
            return usageError(program + ": --device needs a NAME", usage);
        if (argument == "--device")
            device = argv[++i];
        else if (argument.rfind("--device=", 0) == 0)
            device = argument.substr(9);
        if (device) {
            if (!Device::current().applyProfile(*device))
                return usageError(program + ": unknown device profile \"" + *device + "\"", usage);
        } else if (!scheme.empty() && URLHandover::schemeOfURL(argument) == scheme) {
            // The first URL counts; the platform hands over one at a time.
            if (!launchURL)
                launchURL = argument;
        } else {
            // Any argument left over, including a program option still in argv, ends with the
            // usage error.
            return usageError(program + ": unknown argument \"" + argument + "\"", usage);
        }
    }

    std::unique_ptr<URLListener> listener;
    if (!scheme.empty()) {
        URLListener::Failure failure = URLListener::Failure::None;
        std::string problem;
        // Every hand-over brings the application to the front, also one that only asks for that (an
        // empty text) and one whose URL the delegate answers with NO.
        listener = URLListener::listen(
            scheme,
            [](const std::string& url) {
                auto& application = Application::sharedApplication();
                application.bringToFront();
                // An empty text only asks for the front; a URL goes to the delegate, which may
                // refuse it.
                if (!url.empty())
                    application.handleOpenURL(url);
            },
            failure, problem);
        if (failure == URLListener::Failure::CannotListen) {
            // No other process is there to take the URL, and waiting would not make the socket.
            std::fprintf(stderr, "%s: %s\n", program.c_str(), problem.c_str());
            return 1;
        }
        // No listener without the CannotListen failure means another process holds the scheme, so
        // this one only passes the URL on.
        if (!listener) {
            // Another process of the scheme runs: hand it the URL (or just bring it to the front).
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            // With no launch URL an empty text is sent, which the receiver takes as a request to
            // come to the front.
            while (!URLHandover::sendToRunningApplication(scheme, launchURL.value_or(std::string()))) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    Log::write("The running application of \"" + scheme + "\" does not answer");
                    return 1;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!launchURL)
                std::fprintf(stderr, "%s: already running; the running one comes to the front\n",
                             program.c_str());
            return 0;
        }
        if (auto path = executablePath())
            URLHandover::registerApplication(scheme, *path);
    }

    auto& loop = RunLoop::main();
    // Bound to this thread before launch queues its work with dispatchMain.
    loop.bindToCurrentThread();
    auto& application = Application::sharedApplication();
    // Without makeDelegate the delegate is null, and launch then only sets the information and
    // state.
    application.launch(makeDelegate ? makeDelegate() : nullptr, info, launchURL);
    // Started by a hand-over: it opens in front.
    if (launchURL)
        application.bringToFront();
    // Before any front end is set, bringToFront above only records the request, which
    // setFrontHandler serves later.
    loop.run();
    // The listener is released before the application is reset.
    listener.reset();
    application.reset();
    return 0;
}

} // namespace platform
