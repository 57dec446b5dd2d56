#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const std::shared_ptr<void>& observer, const std::string& name,
                                     std::function<void(const Notification&)> handler) {
    if (!observer || !handler)
        return;
    std::lock_guard lock(m_mutex);
    // Registrations of released observers are dropped here, so they never pile up.
    std::erase_if(m_registrations, [](const Registration& r) { return r.observer.expired(); });
    m_registrations.push_back(
        Registration{m_nextId++, observer.get(), observer, name,
                     std::make_shared<const std::function<void(const Notification&)>>(std::move(handler))});
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations, [&](const Registration& r) { return r.key == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_registrations,
                  [&](const Registration& r) { return r.key == observer && r.name == name; });
}

bool NotificationCenter::isRegistered(uint64_t id) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_registrations.begin(), m_registrations.end(),
                       [&](const Registration& r) { return r.id == id; });
}

void NotificationCenter::postNotification(const std::string& name, std::any object) {
    // The receivers are fixed when the post begins; handlers run without the lock held, so they
    // may add, remove and post themselves.
    std::vector<Registration> receivers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& r : m_registrations) {
            if (r.name == name)
                receivers.push_back(r);
        }
    }
    const Notification notification{name, std::move(object)};
    for (const auto& r : receivers) {
        if (!isRegistered(r.id))
            continue;
        // Holding the observer keeps it alive while its handler runs.
        const std::shared_ptr<void> observer = r.observer.lock();
        if (!observer)
            continue;
        (*r.handler)(notification);
    }
}

} // namespace platform
