/*
 * Shows short messages as dark boxes over the bottom of the key window that fade in, stay, then
 * fade out and remove themselves. Each request is appended to a process-wide history under a
 * mutex, so the history can be read or cleared from any thread, even when no window shows the
 * toast. Live views are tracked weakly without a lock; showOnMain runs only on the main thread.
 */
#include "platform/ui/Toast.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// Function-local statics, created on first use.
std::mutex& historyMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<ToastRecord>& history() {
    static std::vector<ToastRecord> records;
    return records;
}

// Weak, so a toast removed from its window is not kept alive here; expired entries are pruned at
// the next show.
std::vector<std::weak_ptr<ToastView>>& liveViews() {
    static std::vector<std::weak_ptr<ToastView>> views;
    return views;
}

} // namespace

ToastView::ToastView(const std::string& text, bool roundedCorners, const Rect& windowBounds) {
    // The toast takes no touches.
    setUserInteractionEnabled(false);
    setBackgroundColor(Color::blackColor().colorWithAlphaComponent(Toast::kBackgroundOpacity));
    if (roundedCorners)
        layer().setCornerRadius(Toast::kCornerRadius);
    m_label = std::make_shared<Label>();
    m_label->setText(text);
    m_label->setFont(Font::systemFontOfSize(Toast::kFontSize));
    m_label->setTextColor(Color::whiteColor());
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setNumberOfLines(0);
    // The text may be as wide as the window less the side margins and the padding on both sides;
    // the box adds the padding around the text, is centered horizontally and ends kBottomMargin
    // above the window's bottom.
    const double maxTextWidth =
        std::max(0.0, windowBounds.width() - 2.0 * Toast::kSideMargin - 2.0 * Toast::kPadding);
    const Size textSize = m_label->sizeThatFits({maxTextWidth, 0.0});
    const Size box{textSize.width + 2.0 * Toast::kPadding, textSize.height + 2.0 * Toast::kPadding};
    setFrame({windowBounds.midX() - box.width / 2.0, windowBounds.maxY() - Toast::kBottomMargin - box.height,
              box.width, box.height});
    // Flexible side and top margins keep the box centered and at the same distance from the bottom
    // when the window resizes.
    setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin |
                        AutoresizingFlexibleTopMargin);
    m_label->setFrame({Toast::kPadding, Toast::kPadding, textSize.width, textSize.height});
    addSubview(m_label);
}

const std::string& ToastView::text() const {
    return m_label->text();
}

void ToastView::fadeOutAfter(double seconds) {
    std::weak_ptr<View> weak = weak_from_this();
    // The timer holds the view only weakly, so a view already gone is skipped; the completion
    // holds it until it is removed.
    m_fadeOutTimer = RunLoop::after(seconds, [weak] {
        auto view = weak.lock();
        if (!view)
            return;
        View::animateWithDuration(
            Toast::kFadeOutDuration, 0.0, AnimationOptions{AnimationCurve::Linear},
            [&] { view->setAlpha(0.0); }, [view](bool) { view->removeFromSuperview(); });
    });
}

std::string ToastView::debugDescription() const {
    return text();
}

void Toast::show(const std::string& text, double seconds, bool roundedCorners) {
    if (Thread::isMainThread())
        showOnMain(text, seconds, roundedCorners);
    else
        dispatchMain([text, seconds, roundedCorners] { showOnMain(text, seconds, roundedCorners); });
}

void Toast::showOnMain(const std::string& text, double seconds, bool roundedCorners) {
    {
        std::lock_guard lock(historyMutex());
        // Recorded before the window check, so the history also lists toasts that never appeared.
        history().push_back({text, seconds, roundedCorners, Clock::current().now()});
    }
    auto window = Application::sharedApplication().keyWindow();
    if (!window)
        return;
    auto view = std::make_shared<ToastView>(text, roundedCorners, window->bounds());
    auto& live = liveViews();
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }),
               live.end());
    live.push_back(view);
    // Alpha 0 before it is added, so it fades in from invisible.
    view->setAlpha(0.0);
    window->addOverlayView(view);
    View::animateWithDuration(kFadeInDuration, 0.0, AnimationOptions{AnimationCurve::Linear},
                              [&] { view->setAlpha(1.0); });
    // The timer starts now, so its delay includes the fade-in: the toast stays fully shown for
    // seconds, with a negative value taken as zero.
    view->fadeOutAfter(kFadeInDuration + std::max(0.0, seconds));
}

std::vector<ToastRecord> Toast::shownToasts() {
    std::lock_guard lock(historyMutex());
    // A copy, so callers read it without holding the lock.
    return history();
}

void Toast::clearShownToasts() {
    std::lock_guard lock(historyMutex());
    history().clear();
}

// Only views still in a visible window; one that is fading out counts until it is removed.
std::vector<std::shared_ptr<ToastView>> Toast::visibleToastViews() {
    std::vector<std::shared_ptr<ToastView>> result;
    for (const auto& weak : liveViews())
        if (auto view = weak.lock(); view && view->isInVisibleWindow())
            result.push_back(view);
    return result;
}

} // namespace platform
