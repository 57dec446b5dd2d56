#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class AlertView;
class Button;
class View;

// Told which button of an alert was tapped (before the alert goes away).
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertView(const std::shared_ptr<AlertView>& alertView, long buttonIndex) {
        (void)alertView;
        (void)buttonIndex;
    }
};

// A modal alert over the key window: a title, a message and buttons. The cancel button, when
// there is one, has index 0 and the other buttons follow in order. The delegate is held weakly;
// the platform holds a shown alert until it is dismissed. Alerts shown while one is up wait
// their turn. While it is up the alert takes the window's keys: return presses the first other
// button (the cancel button when there is none), escape the cancel button.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::string title, std::string message, const std::shared_ptr<AlertViewDelegate>& delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);
    ~AlertView();

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<AlertViewDelegate>& delegate) { m_delegate = delegate; }
    long numberOfButtons() const { return long(m_buttonTitles.size()); }
    std::string buttonTitleAtIndex(long index) const;
    // -1 when there is no cancel button.
    long cancelButtonIndex() const { return m_hasCancel ? 0 : -1; }
    long firstOtherButtonIndex() const;

    void show();
    bool isVisible() const;
    // As a tap on the button: the delegate is told, then the alert goes and the next one shows.
    void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
    // The index of the button with the title, or -1.
    long indexOfButtonWithTitle(const std::string& title) const;
    // The alert's view while it is on screen.
    std::shared_ptr<View> view() const { return m_view; }

    // Shown alerts, the visible one first.
    static std::vector<std::shared_ptr<AlertView>> shownAlerts();
    static std::shared_ptr<AlertView> visibleAlert();
    // Removes every alert, shown or waiting, without telling delegates (when the window's root is
    // replaced, and between tests).
    static void removeAll();

private:
    void attachView();

    std::string m_title;
    std::string m_message;
    std::weak_ptr<AlertViewDelegate> m_delegate;
    bool m_hasCancel = false;
    std::vector<std::string> m_buttonTitles;
    std::shared_ptr<View> m_view;
};

} // namespace platform
