/*
 * Keeps the enabled, selected and highlighted flags and folds them into a state bitmask. On each
 * real change it asks for redisplay and then tells subclasses through stateDidChange. Actions are
 * stored as registrations that pair a TargetAction with an event mask. Sending copies the list and
 * invokes each registration whose mask shares a bit with the events.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace platform {

void Control::setEnabled(bool enabled) {
    // Setting the same value does nothing, so stateDidChange runs only on real changes.
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    setNeedsDisplay();
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    setNeedsDisplay();
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    setNeedsDisplay();
    stateDidChange();
}

// Example: a disabled, selected control gives 2 | 4 = 6.
unsigned Control::state() const {
    unsigned result = ControlStateNormal;
    if (m_highlighted)
        result |= ControlStateHighlighted;
    if (!m_enabled)
        result |= ControlStateDisabled;
    if (m_selected)
        result |= ControlStateSelected;
    return result;
}

void Control::addTarget(TargetAction action, unsigned events) {
    // Invalid actions and a zero event mask are dropped silently. The same action added twice is
    // kept twice and fires twice.
    if (action.isValid() && events != 0)
        m_actions.push_back({std::move(action), events});
}

void Control::addAction(std::function<void(const Sender&)> action, unsigned events) {
    addTarget(TargetAction::make(std::move(action)), events);
}

void Control::removeTarget(const void* target, unsigned events) {
    // Only the given event bits are cleared, so a registration is erased only once none of its
    // events remain.
    for (auto& registration : m_actions)
        if (!target || registration.action.targets(target))
            registration.events &= ~events;
    m_actions.erase(
        std::remove_if(m_actions.begin(), m_actions.end(), [](const auto& r) { return r.events == 0; }),
        m_actions.end());
}

size_t Control::actionCount(unsigned events) const {
    return size_t(std::count_if(m_actions.begin(), m_actions.end(), [&](const auto& r) {
        // Actions without a target always count. Actions with one count only while target()
        // converts to true.
        return (r.events & events) != 0 && (!r.action.hasTarget() || r.action.target());
    }));
}

void Control::sendActionsForControlEvents(unsigned events) {
    // Needs the control to be owned by a shared_ptr, as shared_from_this does.
    auto self = std::static_pointer_cast<Control>(shared_from_this());
    const Sender sender = self;
    const auto actions = m_actions; // an action may change the list
    for (const auto& registration : actions)
        if (registration.events & events)
            registration.action.invoke(sender);
}

} // namespace platform
