#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TargetAction.h"
#include "platform/ui/ViewController.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class AppDelegate;
class LayoutConstraint;

namespace platform {
class TextField;
}

// What every screen of the app shares: the loading flag that keeps a second request for the same
// data from starting, the light status bar, opaque bars on systems before 8.0, the screens' own
// toasts, hand-over of work to a background queue and back, the application delegate, dismissal
// of the keyboard, and a keyboard avoidance that a screen may switch on.
class BaseViewController : public platform::ViewController {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    platform::StatusBarStyle preferredStatusBarStyle() const override;

    // Queue the block on the main thread, or on a background queue; both return at once.
    void runOnMainThread(std::function<void()> block);
    void runInBackground(std::function<void()> block);
    // The screen's own messages: 3 seconds, square corners.
    void showErrorToast(const std::string& text);
    void showSuccessToast(const std::string& text);
    std::shared_ptr<AppDelegate> appDelegate() const;
    // Gives the field a Done bar unless it has an accessory view already.
    void accessoryViewForTextField(const std::shared_ptr<platform::TextField>& textField);
    // Whatever field is being edited resigns, and the keyboard goes.
    void hideKeyboard(const platform::Sender& sender);
    void keyboardWillShown(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    bool isLoading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }
    bool isHandlingKeyboard() const { return m_handleKeyboard; }
    void setHandleKeyboard(bool handleKeyboard) { m_handleKeyboard = handleKeyboard; }
    double scrollViewBottomConstant() const { return m_scrollViewBottomConstant; }
    void setScrollViewBottomConstant(double constant) { m_scrollViewBottomConstant = constant; }

    // The constraint that keyboard avoidance moves, when the scene connects one.
    std::weak_ptr<LayoutConstraint> scrollViewBottomConstraint;

    static constexpr double kToastSeconds = 3.0;

private:
    void moveBottomConstraint(double constant, double duration);

    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_handleKeyboard{false};
    double m_scrollViewBottomConstant = 0.0;
};
