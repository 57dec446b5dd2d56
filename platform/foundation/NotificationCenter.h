#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// What an observer receives: the name and an object of any type, or none, that the receiver
// tests for its type (std::any_cast).
struct Notification {
    std::string name;
    std::any object;
};

// Application life-cycle notifications, posted by the application object.
inline constexpr const char* kApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";

// Delivers named notifications to the observers registered for them, synchronously inside the
// post, on the posting thread, in the order in which they registered.
class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The observer is held weakly: once it is released its handler is never called. An
    // observer added while a notification is being posted does not receive that notification.
    void addObserver(const std::shared_ptr<void>& observer, const std::string& name,
                     std::function<void(const Notification&)> handler);
    // Removes every registration of the observer; one removed during a post is not called after.
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void postNotification(const std::string& name, std::any object = {});

private:
    struct Registration {
        uint64_t id = 0;
        const void* key = nullptr;
        std::weak_ptr<void> observer;
        std::string name;
        std::shared_ptr<const std::function<void(const Notification&)>> handler;
    };

    bool isRegistered(uint64_t id) const;

    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;
    uint64_t m_nextId = 1;
};

} // namespace platform
