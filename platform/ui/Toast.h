#pragma once

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Label;

// One toast as it was asked for, with the platform clock's time at which it was shown.
struct ToastRecord {
    std::string text;
    double seconds = 0.0;
    bool roundedCorners = false;
    double shownAt = 0.0;
};

// The box that a toast shows: black at 0.8 opacity with the text in white 14-point type, centred,
// on as many lines as it needs. It takes no touches.
class ToastView : public View {
public:
    ToastView(const std::string& text, bool roundedCorners, const Rect& windowBounds);

    std::string className() const override { return "ToastView"; }
    std::string debugDescription() const override;

    const std::shared_ptr<Label>& label() const { return m_label; }
    const std::string& text() const;

    // Fades the box out after the given seconds and then removes it; a box that goes before
    // then takes its timer with it.
    void fadeOutAfter(double seconds);

private:
    std::shared_ptr<Label> m_label;
    DelayedCall m_fadeOutTimer;
};

// Short messages over the key window: a box centred horizontally with its bottom edge 59 points
// above the bottom of the screen; it fades in over 0.2 seconds, stays for the duration, fades out
// over 0.8 seconds and is removed. Any text shows, also an empty one. Time is the platform clock's.
class Toast {
public:
    // From any thread; the toast is shown on the main thread.
    static void show(const std::string& text, double seconds, bool roundedCorners);

    // Every toast shown since the last clear (tests read what the user was told).
    static std::vector<ToastRecord> shownToasts();
    static void clearShownToasts();
    // The toast boxes on the key window now.
    static std::vector<std::shared_ptr<ToastView>> visibleToastViews();

    static constexpr double kFadeInDuration = 0.2;
    static constexpr double kFadeOutDuration = 0.8;
    static constexpr double kBottomMargin = 59.0;
    static constexpr double kCornerRadius = 5.0;
    static constexpr double kFontSize = 14.0;
    static constexpr double kBackgroundOpacity = 0.8;
    static constexpr double kPadding = 10.0;
    static constexpr double kSideMargin = 20.0;

private:
    static void showOnMain(const std::string& text, double seconds, bool roundedCorners);
};

} // namespace platform
