#pragma once

#include <any>
#include <functional>
#include <memory>
#include <type_traits>

namespace platform {

// The sender of an action: a shared_ptr to the control, bar item or recogniser that sent it (its
// own type, e.g. std::shared_ptr<Button>), or whatever a caller passes.
using Sender = std::any;

// One target and its action. The target is held weakly: once it is released the action is never
// called. An action without a target (a plain function) is always called.
class TargetAction {
public:
    TargetAction() = default;

    // target->*action(sender); the action may be declared in a base class of the target.
    template <class T, class U>
    requires std::is_base_of_v<U, T>
    static TargetAction make(const std::shared_ptr<T>& target, void (U::*action)(const Sender&)) {
        TargetAction result;
        result.m_target = std::shared_ptr<void>(target);
        result.m_hasTarget = true;
        result.m_invoke = [action](void* object, const Sender& sender) {
            (static_cast<U*>(static_cast<T*>(object))->*action)(sender);
        };
        return result;
    }
    static TargetAction make(std::function<void(const Sender&)> action) {
        TargetAction result;
        result.m_invoke = [action = std::move(action)](void*, const Sender& sender) { action(sender); };
        return result;
    }

    bool isValid() const { return bool(m_invoke); }
    // The target, or nothing when there is none or it was released.
    std::shared_ptr<void> target() const { return m_target.lock(); }
    bool hasTarget() const { return m_hasTarget; }
    // Whether the target is this object.
    bool targets(const void* object) const { return m_hasTarget && m_target.lock().get() == object; }

    // Calls the action unless its target was released; returns whether it was called.
    bool invoke(const Sender& sender) const {
        if (!m_invoke)
            return false;
        if (!m_hasTarget) {
            m_invoke(nullptr, sender);
            return true;
        }
        auto target = m_target.lock();
        if (!target)
            return false;
        m_invoke(target.get(), sender);
        return true;
    }

private:
    std::weak_ptr<void> m_target;
    bool m_hasTarget = false;
    std::function<void(void*, const Sender&)> m_invoke;
};

} // namespace platform
