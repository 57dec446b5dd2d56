/*
 * Keeps a recogniser's targets and reports its state changes to them, and gives a pan's
 * translation and velocity from the window-coordinate location and reference point it holds.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

#include <algorithm>

namespace platform {

void GestureRecognizer::addTarget(TargetAction action) {
    if (action.isValid())
        m_targets.push_back(std::move(action));
}

void GestureRecognizer::addAction(std::function<void(const Sender&)> action) {
    addTarget(TargetAction::make(std::move(action)));
}

// A null target removes every target.
void GestureRecognizer::removeTarget(const void* target) {
    m_targets.erase(std::remove_if(m_targets.begin(), m_targets.end(),
                                   [&](const TargetAction& a) { return !target || a.targets(target); }),
                    m_targets.end());
}

std::shared_ptr<View> GestureRecognizer::view() const {
    // m_view is a plain pointer; locking its weak self gives null when the view is no longer owned
    // by a shared_ptr.
    return m_view ? m_view->weak_from_this().lock() : nullptr;
}

Point GestureRecognizer::locationInView(const std::shared_ptr<View>& view) const {
    return view ? view->convertPointFromView(m_location, nullptr) : m_location;
}

// The owner's handler is asked before the delegate; either one refusing stops the gesture.
bool GestureRecognizer::shouldBegin() {
    if (!m_enabled || !view())
        return false;
    if (m_shouldBegin && !m_shouldBegin(*this))
        return false;
    if (auto d = delegate())
        return d->gestureRecognizerShouldBegin(shared_from_this());
    return true;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
    m_state = state;
    if (state == GestureRecognizerState::Possible || state == GestureRecognizerState::Failed)
        return;
    // The recogniser is kept alive and its targets copied, so an action that removes targets or
    // drops the recogniser does not disturb the loop.
    auto self = shared_from_this();
    const Sender sender = self;
    const auto targets = m_targets;
    for (const auto& target : targets)
        target.invoke(sender);
    // Ended and Cancelled are reported to the targets, then the state returns to Possible for the
    // next gesture; Possible and Failed are never reported.
    if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled)
        m_state = GestureRecognizerState::Possible;
}

// The view is ignored: the translation is the window location less the reference point.
Point PanGestureRecognizer::translationInView(const std::shared_ptr<View>&) const {
    return {m_location.x - m_reference.x, m_location.y - m_reference.y};
}

// Moves the reference so that the current translation reads as the given one; passing (0, 0)
// restarts counting from here.
void PanGestureRecognizer::setTranslation(Point translation, const std::shared_ptr<View>&) {
    m_reference = {m_location.x - translation.x, m_location.y - translation.y};
}

Point PanGestureRecognizer::velocityInView(const std::shared_ptr<View>&) const {
    return m_velocity;
}

} // namespace platform
