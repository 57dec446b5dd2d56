#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Drives the headless UI in tests, as the user and as the system would: taps, typing, alerts,
// background and foreground, URLs, the clock; and reads what is on screen. Making one resets the
// platform's UI state (application, alerts, toasts, navigation bar appearance, outgoing URLs);
// its end drops the window and what it shows.
class UiDriver {
public:
    UiDriver();
    ~UiDriver();
    UiDriver(const UiDriver&) = delete;
    UiDriver& operator=(const UiDriver&) = delete;

    // --- the system ---
    static platform::ManualClock& clock();
    // Advances the manual clock (due delayed calls and animations run) and runs what is queued.
    void advance(double seconds);
    void runUntilIdle();
    // The limits are backstops against a hang, not deadlines: a loaded machine may take long.
    bool runUntil(const std::function<bool()>& predicate,
                  std::chrono::milliseconds realTimeLimit = std::chrono::seconds(30));
    // Runs the main loop until every request started so far has been answered and its completion
    // has run, with what those completions queued or started in turn; fails when that takes longer
    // than the real-time limit. A service records a request before it answers it, so what the
    // service recorded is complete then: the way to see that nothing was sent.
    ::testing::AssertionResult
    runUntilAnswered(std::chrono::milliseconds realTimeLimit = std::chrono::seconds(30));
    // Applies a device profile (phone, phone-4, phone-47, phone-55, pad, pad-retina); the driver
    // restores the profile it found when it ends.
    void useDevice(const std::string& profile);
    // Launches the application in this process as applicationMain would (no socket, no run loop).
    void launch(std::shared_ptr<platform::ApplicationDelegate> delegate, platform::ApplicationInfo info = {},
                std::optional<std::string> launchURL = std::nullopt);
    // A key, visible window of its own with the screen as root (no application delegate).
    std::shared_ptr<platform::Window> show(const std::shared_ptr<platform::ViewController>& root);
    void enterBackground();
    void enterForeground();
    // A URL from another program: what the delegate answered.
    bool openURL(const std::string& url, const std::string& sourceApplication = {});
    // URLs the application handed to the desktop's opener.
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }

    // --- what is on screen ---
    std::shared_ptr<platform::Window> window() const;
    std::shared_ptr<platform::ViewController> rootViewController() const;
    // The screens presented over the root, in order.
    std::vector<std::shared_ptr<platform::ViewController>> presentedViewControllers() const;
    // The screen the user looks at: the top of the presentation chain, and inside it the top of a
    // navigation stack.
    std::shared_ptr<platform::ViewController> topViewController() const;
    template <class T> std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(topViewController());
    }
    // The navigation controller nearest to the top of what is shown.
    std::shared_ptr<platform::NavigationController> topNavigationController() const;
    // Views of the type in the window, not hidden (nor inside a hidden view), in tree order.
    template <class T> std::vector<std::shared_ptr<T>> visibleViews() const {
        std::vector<std::shared_ptr<T>> found;
        forEachVisibleView([&](const std::shared_ptr<platform::View>& view) {
            if (auto typed = std::dynamic_pointer_cast<T>(view))
                found.push_back(typed);
        });
        return found;
    }
    // Texts of the visible labels, buttons and fields (toasts and alerts included), in tree order.
    std::vector<std::string> visibleTexts() const;
    bool isShowingText(const std::string& text) const;
    // Whether the view is on screen: in the window, neither it nor a superview hidden.
    static bool isVisible(const std::shared_ptr<platform::View>& view);
    // One line per view, indented by depth: class, frame, flags and content.
    std::string dumpTree() const;

    std::vector<platform::ToastRecord> toasts() const { return platform::Toast::shownToasts(); }
    std::vector<std::string> visibleToastTexts() const;
    std::shared_ptr<platform::AlertView> visibleAlert() const { return platform::AlertView::visibleAlert(); }
    std::vector<std::string> logLines() const;

    // --- the user ---
    // A tap at the centre of the view; fails when something else takes the touch there.
    ::testing::AssertionResult tap(const std::shared_ptr<platform::View>& view);
    // A tap on a bar item of a visible navigation bar or toolbar.
    ::testing::AssertionResult tapBarItem(const std::shared_ptr<platform::BarButtonItem>& item);
    // A tap on the back button of the navigation bar nearest to the top.
    ::testing::AssertionResult tapBackButton();
    // Taps the field (it takes the focus), types the text, and presses return when asked.
    ::testing::AssertionResult typeText(const std::shared_ptr<platform::TextField>& field,
                                        const std::string& text, bool pressReturn = false);
    ::testing::AssertionResult pressReturn(const std::shared_ptr<platform::TextField>& field);
    // A tap on the button of the visible alert with this title.
    ::testing::AssertionResult tapAlertButton(const std::string& title);
    // A drag from the centre of the view by the translation.
    ::testing::AssertionResult pan(const std::shared_ptr<platform::View>& view, platform::Point translation);
    ::testing::AssertionResult panFrom(platform::Point windowPoint, platform::Point translation);

private:
    void forEachVisibleView(const std::function<void(const std::shared_ptr<platform::View>&)>& visit) const;
    void resetPlatform();

    std::shared_ptr<platform::Window> m_ownWindow;
    std::vector<std::string> m_openedURLs;
    std::optional<std::string> m_deviceProfile;
};
