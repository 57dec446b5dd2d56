#pragma once

#include "platform/extension/ExtensionContext.h"
#include "platform/extension/WidgetProviding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Geometry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ViewController;
class Window;

// What a widget's executable tells the host about the widget (its extension settings).
struct ExtensionInfo {
    // The interface file: the storyboard whose initial scene makes the widget's controller.
    std::string mainInterface = "MainInterface";
    // The application that contains the widget: its URL scheme and, when known, its executable,
    // so that the widget's URLs can start it when it does not run.
    std::string containingApplicationScheme;
    std::optional<std::filesystem::path> containingApplicationExecutable;
    // Seconds between the update requests of the schedule.
    double updateInterval = 60.0;
    // The options that the program takes itself before the host reads its command line, as its
    // usage line shows them ("[--headless] [--snapshot DIR]").
    std::string programOptions;
};

// Runs one widget as the notification centre would: makes its controller from the interface
// file, puts its view in a window of its own, makes it come on screen and leave it, asks it for
// updates on a schedule and on demand, lays it out for its preferred height and margins, and opens
// its URLs. Held by std::shared_ptr; main thread only.
class WidgetHost : public std::enable_shared_from_this<WidgetHost> {
public:
    // Margins the host proposes; the widget may answer others.
    static constexpr EdgeInsets kDefaultMarginInsets{0.0, 48.0, 39.0, 0.0};

    // With a context of its own making unless one is given (tests give one with their own opener).
    explicit WidgetHost(ExtensionInfo info, std::shared_ptr<ExtensionContext> context = nullptr);
    ~WidgetHost();
    WidgetHost(const WidgetHost&) = delete;
    WidgetHost& operator=(const WidgetHost&) = delete;

    const ExtensionInfo& info() const { return m_info; }

    // Makes the controller from the interface file, gives it the extension context and loads its
    // view; false (and a log line) when the interface file makes no widget.
    bool load();
    std::shared_ptr<ViewController> viewController() const { return m_controller; }
    std::shared_ptr<WidgetProviding> widget() const { return m_widget; }
    std::shared_ptr<Window> window() const { return m_window; }
    const std::shared_ptr<ExtensionContext>& extensionContext() const { return m_context; }

    // The widget comes on screen (the notification centre opens) or leaves it.
    void show();
    void hide();
    bool isShown() const;

    // What the desktop tells of the window that shows the widget. A window hidden or minimised
    // takes the widget off screen, and shown again brings it back. A window that still shows but
    // is out of the user's mind brings the widget back when the user turns to it again: the widget
    // leaves the screen and comes on screen again, so that it looks at what changed meanwhile (a
    // vehicle chosen in the app). The user turns to it when the window gets the focus that it lost,
    // or that it has not had since kAwayTime or more after the widget came on screen, and when the
    // pointer enters after kAwayTime or more outside (or since the widget came on screen). A
    // quick crossing of the pointer, or a focus given to a window that has just opened, changes
    // nothing.
    static constexpr double kAwayTime = 5.0;
    void windowShown();
    void windowHidden();
    void windowFocusGained();
    void windowFocusLost();
    void pointerEntered();
    void pointerLeft();

    // Asks the widget for fresh content; `done`, when given, gets the widget's answer. A widget that
    // answers twice is heard once.
    void requestUpdate(std::function<void(UpdateResult)> done = {});
    // Update requests whose answer has not come yet.
    int pendingUpdates() const { return m_pendingUpdates; }
    std::optional<UpdateResult> lastUpdateResult() const { return m_lastResult; }
    uint64_t updateRequestCount() const { return m_updateRequests; }

    // An update request now and then every updateInterval seconds of the platform clock, skipped
    // while one is still unanswered; stopping ends the schedule.
    void startUpdateSchedule();
    void stopUpdateSchedule();
    bool isUpdateScheduleRunning() const { return m_scheduleRunning; }

    // Places the widget's window: the widget's margins around it, the screen's width, the height
    // that the widget prefers.
    void layout();
    EdgeInsets marginInsets() const;

    // Records the containing application as the handler of its scheme unless a handler is known.
    void registerContainingApplication() const;

private:
    void scheduleNext(uint64_t generation);
    // The user's eyes come back to the window while it showed the widget all along.
    void comeBack();

    ExtensionInfo m_info;
    std::shared_ptr<ExtensionContext> m_context;
    std::shared_ptr<ViewController> m_controller;
    std::shared_ptr<WidgetProviding> m_widget;
    std::shared_ptr<Window> m_window;
    int m_pendingUpdates = 0;
    uint64_t m_updateRequests = 0;
    std::optional<UpdateResult> m_lastResult;
    bool m_scheduleRunning = false;
    uint64_t m_scheduleGeneration = 0;
    DelayedCall m_scheduleTimer;
    // When the widget last came on screen, on the platform clock.
    double m_shownAt = 0.0;
    // Whether the window has the keyboard focus; unknown until the window system tells.
    std::optional<bool> m_hasFocus;
    // Whether the pointer is inside the window, and since when it is out; unknown until told.
    std::optional<bool> m_pointerInside;
    double m_pointerOutSince = 0.0;
};

// The widget executable's main: the host with the interface file's widget, shown at once, with
// updates on the schedule. SIGUSR1 asks for an update at once; SIGUSR2 closes the notification
// centre and opens it again (the widget leaves the screen and comes back); SIGINT and SIGTERM end
// it. Options: "--device NAME" applies a device profile, "--update-interval SECONDS" sets the
// schedule; anything else, or a value that does not do, prints the usage line on standard error
// and returns 2. `shown`, when given, gets the host once it has shown the widget, before the run
// loop starts (a front end opens its window there and tells the host what becomes of it).
int extensionMain(int argc, char** argv, ExtensionInfo info,
                  std::function<void(const std::shared_ptr<WidgetHost>&)> shown = {});

} // namespace platform
