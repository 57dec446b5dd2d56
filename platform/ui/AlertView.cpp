/*
 * Keeps one process-wide queue of alerts, where the front alert is on screen and the rest wait.
 * show appends an alert and attaches its view only when it is at the front. A dismissal tells the
 * delegate, erases the alert, removes its view and attaches the next alert. removeAll empties the
 * queue without telling delegates. While an alert is up, a backdrop covers the key window and
 * turns return and escape into button presses.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

// With these values, the labels span 270 - 2*16 = 238 points of text width.
constexpr double kBoxWidth = 270.0;
constexpr double kMargin = 16.0;
constexpr double kButtonHeight = 44.0;

// A function-local static queue holds strong pointers, so each queued alert stays alive until it
// is dismissed or removed.
std::deque<std::shared_ptr<AlertView>>& queue() {
    static std::deque<std::shared_ptr<AlertView>> alerts;
    return alerts;
}

// What an alert shows over the screens: modal, it keeps the keys from them. Return presses the
// preferred button (the first other button, or the cancel button when it stands alone), escape the
// cancel button.
class AlertBackdrop : public View {
public:
    AlertBackdrop(const Rect& frame, std::weak_ptr<AlertView> alert)
        : View(frame), m_alert(std::move(alert)) {}

    // Returns true for every key, even after the alert is gone, so keys never reach the views
    // below. The pointer is weak because the alert's m_view owns this backdrop, and a strong
    // pointer here would form a cycle.
    bool pressKey(Key key) override {
        auto alert = m_alert.lock();
        if (!alert)
            return true;
        long index = -1;
        // With a cancel button and two others, return picks index 1. With only a cancel button it
        // picks 0. With no buttons the index stays -1, and the key does nothing.
        if (key == Key::Return)
            index = alert->firstOtherButtonIndex() >= 0 ? alert->firstOtherButtonIndex()
                                                        : alert->cancelButtonIndex();
        else if (key == Key::Escape)
            index = alert->cancelButtonIndex();
        if (index >= 0)
            alert->dismissWithClickedButtonIndex(index, true);
        return true;
    }

private:
    std::weak_ptr<AlertView> m_alert;
};

} // namespace

AlertView::AlertView(std::string title, std::string message,
                     const std::shared_ptr<AlertViewDelegate>& delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_message(std::move(message)), m_delegate(delegate) {
    // The cancel title goes first so that it sits at index 0. The other titles then start at 1.
    if (cancelButtonTitle) {
        m_hasCancel = true;
        m_buttonTitles.push_back(*cancelButtonTitle);
    }
    for (auto& other : otherButtonTitles)
        m_buttonTitles.push_back(std::move(other));
}

AlertView::~AlertView() = default;

std::string AlertView::buttonTitleAtIndex(long index) const {
    // Any index out of range, including a negative one, gives an empty title.
    return index >= 0 && index < numberOfButtons() ? m_buttonTitles[size_t(index)] : std::string();
}

long AlertView::firstOtherButtonIndex() const {
    // With a cancel button and no others, first is 1 and the count is 1, so the result is -1.
    const long first = m_hasCancel ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

long AlertView::indexOfButtonWithTitle(const std::string& title) const {
    auto it = std::find(m_buttonTitles.begin(), m_buttonTitles.end(), title);
    // When titles repeat, this finds the first match.
    return it == m_buttonTitles.end() ? -1 : long(it - m_buttonTitles.begin());
}

void AlertView::show() {
    // shared_from_this requires that a shared_ptr owns the alert. An alert that is already queued
    // is not queued a second time.
    auto self = shared_from_this();
    auto& alerts = queue();
    if (std::find(alerts.begin(), alerts.end(), self) != alerts.end())
        return;
    alerts.push_back(self);
    // Only the front alert is attached here; a waiting alert gets its view when those before it
    // are dismissed.
    if (alerts.front() == self)
        attachView();
}

bool AlertView::isVisible() const {
    const auto& alerts = queue();
    return !alerts.empty() && alerts.front().get() == this;
}

void AlertView::attachView() {
    auto window = Application::sharedApplication().keyWindow();
    // Without a key window, the alert stays queued and m_view stays empty.
    if (!window)
        return;
    const Rect b = window->bounds();
    auto dim = std::make_shared<AlertBackdrop>(b, weak_from_this());
    dim->setBackgroundColor(Color::blackColor().colorWithAlphaComponent(0.4));
    dim->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);

    const double textWidth = kBoxWidth - 2.0 * kMargin;
    auto title = std::make_shared<Label>();
    title->setText(m_title);
    title->setFont(Font::boldSystemFontOfSize(17.0));
    title->setTextAlignment(TextAlignment::Center);
    title->setNumberOfLines(0);
    // Measuring at the text width with unlimited lines lets wrapped text set the label height.
    const Size titleSize = title->sizeThatFits({textWidth, 0.0});
    title->setFrame({kMargin, kMargin, textWidth, titleSize.height});
    auto message = std::make_shared<Label>();
    message->setText(m_message);
    message->setFont(Font::systemFontOfSize(13.0));
    message->setTextAlignment(TextAlignment::Center);
    message->setNumberOfLines(0);
    const Size messageSize = message->sizeThatFits({textWidth, 0.0});
    message->setFrame({kMargin, title->frame().maxY() + 4.0, textWidth, messageSize.height});

    // Two buttons stand side by side, more one below the other.
    const bool sideBySide = m_buttonTitles.size() == 2;
    const double buttonsTop = message->frame().maxY() + kMargin;
    // Two buttons share one 44-point row. With 1 button the height is 44, and with 3 it is 132.
    // The box height is then buttonsTop plus this value.
    const double buttonsHeight =
        sideBySide ? kButtonHeight : kButtonHeight * double(std::max<size_t>(m_buttonTitles.size(), 0));
    // setCenter centres the box on both axes of the window bounds. The flexible margins keep it
    // centred when the window resizes.
    auto box = std::make_shared<View>(
        Rect((b.width() - kBoxWidth) / 2.0, 0.0, kBoxWidth, buttonsTop + buttonsHeight));
    box->setCenter({b.midX(), b.midY()});
    box->setBackgroundColor(Color::colorWithWhite(0.97, 1.0));
    box->layer().setCornerRadius(7.0);
    box->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                             AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
    dim->addSubview(box);
    box->addSubview(title);
    box->addSubview(message);
    std::weak_ptr<AlertView> weak = weak_from_this();
    for (size_t i = 0; i < m_buttonTitles.size(); ++i) {
        auto button = Button::buttonWithType(ButtonType::System);
        button->setTitle(m_buttonTitles[i], ControlStateNormal);
        // Side by side, button i=1 sits at x=135 with width 135. When stacked, button i=2 sits 88
        // points below buttonsTop.
        const Rect frame = sideBySide
                               ? Rect(double(i) * kBoxWidth / 2.0, buttonsTop, kBoxWidth / 2.0, kButtonHeight)
                               : Rect(0.0, buttonsTop + double(i) * kButtonHeight, kBoxWidth, kButtonHeight);
        button->setFrame(frame);
        // The lambda captures a weak pointer and the index by value, so buttons inside the alert's
        // own view do not keep the alert alive.
        button->addAction(
            [weak, index = long(i)](const Sender&) {
                if (auto alert = weak.lock())
                    alert->dismissWithClickedButtonIndex(index, true);
            },
            ControlEventTouchUpInside);
        box->addSubview(button);
    }
    // Set only after the hierarchy is complete. Dismissal and removeAll use it to take the view
    // off screen.
    m_view = dim;
    // Alerts ask on behalf of the screens shown: when the root is replaced they all go untold.
    window->addOverlayView(dim, [] { removeAll(); });
}

void AlertView::dismissWithClickedButtonIndex(long buttonIndex, bool) {
    // Holding self keeps the alert alive after erase drops the queue's reference.
    auto self = shared_from_this();
    // A waiting alert that is not yet shown can also be dismissed; only alerts not in the queue
    // are ignored.
    if (std::find(queue().begin(), queue().end(), self) == queue().end())
        return;
    // The delegate runs while the alert is still queued and visible. The delegate may itself
    // dismiss the alert or call removeAll, so the queue is searched again afterwards.
    if (auto d = delegate())
        d->alertView(self, buttonIndex);
    auto& alerts = queue();
    auto it = std::find(alerts.begin(), alerts.end(), self);
    if (it == alerts.end())
        return; // the delegate removed it already
    alerts.erase(it);
    if (m_view) {
        m_view->removeFromSuperview();
        m_view.reset();
    }
    // The next alert is attached only when it has no view yet.
    if (!alerts.empty() && !alerts.front()->m_view)
        alerts.front()->attachView();
}

std::vector<std::shared_ptr<AlertView>> AlertView::shownAlerts() {
    return {queue().begin(), queue().end()};
}

std::shared_ptr<AlertView> AlertView::visibleAlert() {
    return queue().empty() ? nullptr : queue().front();
}

void AlertView::removeAll() {
    // The queue is moved out before the views are removed. It is then cleared, because a
    // moved-from deque is valid but its contents are unspecified.
    auto alerts = std::move(queue());
    queue().clear();
    for (const auto& alert : alerts)
        if (alert->m_view) {
            alert->m_view->removeFromSuperview();
            alert->m_view.reset();
        }
}

} // namespace platform
