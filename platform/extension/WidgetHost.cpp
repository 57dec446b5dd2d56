/*
 * Hosts a widget extension in a window of its own. It loads the widget's controller from the
 * interface file, sizes and shows the window, and runs periodic update requests. Window focus and
 * pointer events stand in for the notification centre closing and reopening. After the host is
 * shown, a return after at least `kAwayTime` calls `comeBack`, which hides and shows the widget
 * again. The update schedule carries a generation number, so timers from a stopped schedule do
 * nothing. `extensionMain` parses options, installs the signal watch, runs the main loop and tears
 * the host down.
 */
#include "platform/extension/WidgetHost.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Numbers.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SignalWatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/URLHandover.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <csignal>
#include <string>
#include <unistd.h>

namespace platform {

WidgetHost::WidgetHost(ExtensionInfo info, std::shared_ptr<ExtensionContext> context)
    : m_info(std::move(info)),
      m_context(context ? std::move(context) : std::make_shared<ExtensionContext>()) {}

WidgetHost::~WidgetHost() {
    // The window is hidden and lets go of the controller when the host goes away.
    if (m_window) {
        m_window->setHidden(true);
        m_window->setRootViewController(nullptr);
    }
}

bool WidgetHost::load() {
    // Loading succeeds once; later calls do nothing and return true.
    if (m_controller)
        return true;
    auto storyboard = Storyboard::storyboardWithName(m_info.mainInterface);
    auto controller = storyboard ? storyboard->instantiateInitialViewController() : nullptr;
    auto* widget = dynamic_cast<WidgetProviding*>(controller.get());
    // Fails when the interface file is missing or its initial controller does not provide a
    // widget.
    if (!widget) {
        Log::write("The interface file \"" + m_info.mainInterface + "\" makes no widget");
        return false;
    }
    m_controller = controller;
    // Aliasing constructor: it shares the controller's ownership but points at its
    // `WidgetProviding` part.
    m_widget = std::shared_ptr<WidgetProviding>(controller, widget);
    m_widget->setExtensionContext(m_context);
    m_window = std::make_shared<Window>();
    m_window->setRootViewController(m_controller);
    // Loads the controller's view before `layout` reads its preferred size.
    m_controller->view();
    layout();
    return true;
}

void WidgetHost::show() {
    if (!load() || isShown())
        return;
    m_shownAt = Clock::current().now();
    // A focus lost before this appearance becomes "unknown", so regaining focus alone does not
    // count as turning back.
    if (m_hasFocus == false)
        m_hasFocus.reset();
    m_window->makeKeyAndVisible();
    // Laid out again once visible.
    layout();
}

void WidgetHost::hide() {
    if (m_window && isShown())
        m_window->setHidden(true);
}

bool WidgetHost::isShown() const {
    return m_window && !m_window->isHidden();
}

void WidgetHost::windowShown() {
    show();
}

void WidgetHost::windowHidden() {
    hide();
}

void WidgetHost::windowFocusGained() {
    const double away = Clock::current().now() - m_shownAt;
    // A focus lost before the widget last came on screen was made up for by that appearance.
    const bool turnedTo = m_hasFocus == false || (!m_hasFocus && away >= kAwayTime - Clock::kTolerance);
    m_hasFocus = true;
    if (turnedTo && isShown())
        comeBack();
}

void WidgetHost::windowFocusLost() {
    m_hasFocus = false;
}

void WidgetHost::pointerEntered() {
    // A repeated enter without a leave is ignored.
    if (m_pointerInside == true)
        return;
    // Time away runs from the later of the last leave and the last show, or from the show when no
    // leave is known. Shown at 10 and left at 20, an enter at 20 + `kAwayTime` brings the widget
    // back.
    const double since = m_pointerInside == false ? std::max(m_pointerOutSince, m_shownAt) : m_shownAt;
    m_pointerInside = true;
    if (isShown() && Clock::current().now() - since >= kAwayTime - Clock::kTolerance)
        comeBack();
}

void WidgetHost::pointerLeft() {
    m_pointerInside = false;
    m_pointerOutSince = Clock::current().now();
}

void WidgetHost::comeBack() {
    // Hiding and showing sets `m_shownAt` again, so the widget's appearance is timed from the
    // return.
    hide();
    show();
}

void WidgetHost::requestUpdate(std::function<void(UpdateResult)> done) {
    if (!load())
        return;
    ++m_updateRequests;
    ++m_pendingUpdates;
    // Shared by the completion handler, so a second answer to the same request is logged and
    // dropped rather than counted twice.
    auto answered = std::make_shared<bool>(false);
    m_widget->widgetPerformUpdateWithCompletionHandler(
        [weakHost = weak_from_this(), answered, done = std::move(done)](UpdateResult result) {
            if (*answered) {
                Log::write("The widget answered an update request twice");
                return;
            }
            *answered = true;
            auto host = weakHost.lock();
            // Once the host is gone, the result is dropped and `done` is not called.
            if (!host)
                return;
            --host->m_pendingUpdates;
            host->m_lastResult = result;
            Log::write(std::string("Widget update: ") + updateResultName(result));
            host->layout();
            if (done)
                done(result);
        });
}

void WidgetHost::startUpdateSchedule() {
    if (m_scheduleRunning)
        return;
    m_scheduleRunning = true;
    // The captured generation ties the timer chain to this start.
    const uint64_t generation = ++m_scheduleGeneration;
    requestUpdate();
    scheduleNext(generation);
}

void WidgetHost::stopUpdateSchedule() {
    m_scheduleRunning = false;
    // Raising the generation makes any timer still queued return without rescheduling.
    ++m_scheduleGeneration;
    m_scheduleTimer.cancel();
}

void WidgetHost::scheduleNext(uint64_t generation) {
    // An interval of 0 or below falls back to 60 seconds.
    const double interval = m_info.updateInterval > 0.0 ? m_info.updateInterval : 60.0;
    m_scheduleTimer = RunLoop::after(interval, [weakHost = weak_from_this(), generation] {
        auto host = weakHost.lock();
        if (!host || !host->m_scheduleRunning || host->m_scheduleGeneration != generation)
            return;
        // While an update is unanswered, no new request is made, but the chain goes on.
        if (host->m_pendingUpdates == 0)
            host->requestUpdate();
        host->scheduleNext(generation);
    });
}

EdgeInsets WidgetHost::marginInsets() const {
    // The widget may change the default margins; without one, they stand as they are.
    return m_widget ? m_widget->widgetMarginInsetsForProposedMarginInsets(kDefaultMarginInsets)
                    : kDefaultMarginInsets;
}

void WidgetHost::layout() {
    if (!m_window || !m_controller)
        return;
    const EdgeInsets margins = marginInsets();
    const Size preferred = m_controller->preferredContentSize();
    const double available = Device::current().screenWidth() - margins.left - margins.right;
    // A preferred width of 0 means the width the notification centre gives.
    const double width = preferred.width > 0.0 ? std::min(preferred.width, available) : available;
    m_window->setFrame(
        Rect(margins.left, margins.top, std::max(0.0, width), std::max(0.0, preferred.height)));
}

void WidgetHost::registerContainingApplication() const {
    const std::string& scheme = m_info.containingApplicationScheme;
    // Registers nothing unless both a scheme and an executable are given, no application already
    // holds the scheme, and this process can execute the file.
    if (scheme.empty() || !m_info.containingApplicationExecutable)
        return;
    if (URLHandover::applicationExecutable(scheme))
        return;
    if (::access(m_info.containingApplicationExecutable->c_str(), X_OK) != 0) {
        Log::write("The containing application cannot be started: " +
                   m_info.containingApplicationExecutable->string());
        return;
    }
    URLHandover::registerApplication(scheme, *m_info.containingApplicationExecutable);
}

int extensionMain(int argc, char** argv, ExtensionInfo info,
                  std::function<void(const std::shared_ptr<WidgetHost>&)> shown) {
    // First, before any other thread starts, so that every thread leaves the signals to it.
    // SIGUSR1 asks for an update; SIGUSR2 closes the notification centre and opens it again.
    std::weak_ptr<WidgetHost> hostForSignals;
    // `hostForSignals` is captured by reference and held weakly, so before the host exists and
    // after it is released only SIGINT and SIGTERM have an effect: they stop the loop.
    SignalWatch signals({SIGINT, SIGTERM, SIGUSR1, SIGUSR2}, [&hostForSignals](int signal) {
        auto host = hostForSignals.lock();
        if (signal == SIGINT || signal == SIGTERM) {
            RunLoop::main().stop();
        } else if (signal == SIGUSR1 && host) {
            host->requestUpdate();
        } else if (signal == SIGUSR2 && host) {
            host->hide();
            host->show();
        }
    });
    const std::string program =
        argc > 0 && argv[0] && *argv[0] ? std::filesystem::path(argv[0]).filename().string() : "widget";
    auto usageError = [&](const std::string& message) {
        const std::string own = info.programOptions.empty() ? "" : " " + info.programOptions;
        std::fprintf(stderr, "%s: %s\nusage: %s [--device NAME] [--update-interval SECONDS]%s\n",
                     program.c_str(), message.c_str(), program.c_str(), own.c_str());
        // Usage errors exit with 2; a failed load exits with 1.
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        // Both options take the next argument as their value.
        if ((argument == "--device" || argument == "--update-interval") && !hasValue)
            return usageError(argument + " needs a value");
        if (argument == "--device") {
            const std::string value = argv[++i];
            if (!Device::current().applyProfile(value))
                return usageError("unknown device profile \"" + value + "\"");
        } else if (argument == "--update-interval") {
            const std::string value = argv[++i];
            const double seconds = doubleValue(value);
            // Values that are not finite, or are below one second, are refused.
            if (!std::isfinite(seconds) || seconds < 1.0)
                return usageError("the update interval must be 1 second or more");
            info.updateInterval = seconds;
        } else {
            return usageError("unknown argument \"" + argument + "\"");
        }
    }

    auto& loop = RunLoop::main();
    // The loop is bound to this thread before the host, its timers and its completions use it.
    loop.bindToCurrentThread();
    auto host = std::make_shared<WidgetHost>(std::move(info));
    hostForSignals = host;
    host->registerContainingApplication();
    if (!host->load())
        return 1;
    host->show();
    // The `shown` callback runs after the first show and before the first update request.
    if (shown)
        shown(host);
    host->startUpdateSchedule();
    loop.run();
    // After the loop stops, the schedule is stopped and the window hidden before the host and the
    // shared application are released.
    host->stopUpdateSchedule();
    host->hide();
    host.reset();
    Application::sharedApplication().reset();
    return 0;
}

} // namespace platform
