#pragma once

#include "platform/ui/TargetAction.h"
#include "platform/ui/View.h"

#include <vector>

namespace platform {

// Events a control sends actions for (flags, combined with |).
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

// States of a control (flags); Normal is none of them.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

// A view that sends actions to targets for events. The sender of its actions is the control as
// a std::shared_ptr<Control>. Targets are held weakly.
class Control : public View {
public:
    using View::View;

    std::string className() const override { return "Control"; }

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    unsigned state() const;

    template <class T, class U>
    void addTarget(const std::shared_ptr<T>& target, void (U::*action)(const Sender&), unsigned events) {
        addTarget(TargetAction::make(target, action), events);
    }
    void addTarget(TargetAction action, unsigned events);
    void addAction(std::function<void(const Sender&)> action, unsigned events);
    // Removes the target's actions for the events (all targets when target is null).
    void removeTarget(const void* target, unsigned events);
    // The number of live actions registered for any of the events.
    size_t actionCount(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

protected:
    // Told after the enabled, selected or highlighted flag changed.
    virtual void stateDidChange() {}

private:
    struct Registration {
        TargetAction action;
        unsigned events = 0;
    };

    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    std::vector<Registration> m_actions;
};

} // namespace platform
