/*
 * Declares a view-based progress indicator that holds a style, an optional colour and two flags.
 * The flags decide its visibility through startAnimating, stopAnimating and setHidesWhenStopped.
 * Setters that change its look call setNeedsDisplay so the new state gets drawn.
 */
#pragma once

#include "platform/ui/View.h"

#include <optional>

namespace platform {

enum class ActivityIndicatorViewStyle { WhiteLarge, White, Gray };

// A turning wheel that shows work in progress; hidden while stopped unless told otherwise.
class ActivityIndicatorView : public View {
public:
    // Uses the 20 by 20 frame at the origin that the source file supplies.
    explicit ActivityIndicatorView(ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
    ActivityIndicatorView(const Rect& frame,
                          ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);

    std::string className() const override { return "ActivityIndicatorView"; }
    // Reports only the animation flag, as "animating" or "stopped".
    std::string debugDescription() const override { return m_animating ? "animating" : "stopped"; }

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_animating; }
    bool hidesWhenStopped() const { return m_hidesWhenStopped; }
    void setHidesWhenStopped(bool hides);
    ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return m_style; }
    // Changing the style or colour redraws the view but leaves the animation and visibility as
    // they are.
    void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style) {
        m_style = style;
        setNeedsDisplay();
    }
    const std::optional<Color>& color() const { return m_color; }
    void setColor(std::optional<Color> color) {
        m_color = std::move(color);
        setNeedsDisplay();
    }

private:
    ActivityIndicatorViewStyle m_style;
    // Only startAnimating and stopAnimating change this flag.
    bool m_animating = false;
    // Read by start and stop: when false, neither one touches the hidden state.
    bool m_hidesWhenStopped = true;
    std::optional<Color> m_color;
};

} // namespace platform
