#pragma once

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
