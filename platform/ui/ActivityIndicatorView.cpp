/*
 * Shows and hides the indicator as it starts and stops. Each state change asks for a redraw, and
 * the view hides only while hidesWhenStopped is set.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace platform {

// Delegates with a 20 by 20 frame at the origin.
ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorViewStyle style)
    : ActivityIndicatorView(Rect(0.0, 0.0, 20.0, 20.0), style) {}

ActivityIndicatorView::ActivityIndicatorView(const Rect& frame, ActivityIndicatorViewStyle style)
    : View(frame), m_style(style) {
    // A new indicator is stopped and hidesWhenStopped starts true, so it begins hidden.
    setHidden(true);
}

void ActivityIndicatorView::startAnimating() {
    m_animating = true;
    setNeedsDisplay();
    if (m_hidesWhenStopped)
        setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
    m_animating = false;
    setNeedsDisplay();
    if (m_hidesWhenStopped)
        setHidden(true);
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    // Turning hiding off leaves the view as it is; a stopped view that was hidden stays hidden
    // until startAnimating.
    m_hidesWhenStopped = hides;
    if (hides && !m_animating)
        setHidden(true);
}

} // namespace platform
