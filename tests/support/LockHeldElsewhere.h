#pragma once

#include "platform/foundation/PrivateDirectory.h"

#include <filesystem>
#include <vector>

#include <sys/types.h>

// Advisory file locks held by another process: a forked child takes them and keeps them until
// release() (or the end of this object), then ends.
class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(const std::vector<std::filesystem::path>& locks);
    ~LockHeldElsewhere();
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    // Whether the child took every lock.
    bool held() const { return m_held; }
    // The child lets go of the locks and ends; returns once it has.
    void release();

private:
    pid_t m_child = -1;
    int m_releaseFd = -1;
    bool m_held = false;
};

// A short wait for a held lock, so the tests do not wait the product's two seconds; the limit
// before comes back at the end of the scope, also when an assertion ends the test early.
class ShortLockWait {
public:
    explicit ShortLockWait(double seconds) : m_saved(platform::PrivateDirectory::lockWaitLimit()) {
        platform::PrivateDirectory::setLockWaitLimit(seconds);
    }
    ~ShortLockWait() { platform::PrivateDirectory::setLockWaitLimit(m_saved); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

private:
    double m_saved;
};
