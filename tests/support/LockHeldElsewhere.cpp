/*
 * Makes the lock files' directories, then forks a child that opens and flocks each file and
 * reports back with one byte, 'y' only if every lock was taken. The child then waits on a second
 * pipe, and closing that pipe's write end lets it exit, which drops the locks.
 */
#include "tests/support/LockHeldElsewhere.h"

#include "tests/support/QuietFork.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

LockHeldElsewhere::LockHeldElsewhere(const std::vector<std::filesystem::path>& locks) {
    for (const auto& lock : locks)
        std::filesystem::create_directories(lock.parent_path());
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const pid_t pid = quietFork();
    if (pid == 0) {
        // Only calls that are safe after a fork of a threaded process, then _exit.
        ::close(ready[0]);
        ::close(release[1]);
        char took = 'y';
        for (const auto& lock : locks) {
            // The descriptors stay open in the child, so its locks last until it exits.
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                took = 'n';
        }
        [[maybe_unused]] auto written = ::write(ready[1], &took, 1);
        char byte;
        // Until the test writes or goes away.
        while (::read(release[0], &byte, 1) < 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // Kept so release can end the child; if the fork failed, the read is skipped and held() stays
    // false.
    m_releaseFd = release[1];
    m_child = pid;
    char took = 'n';
    if (pid > 0 && ::read(ready[0], &took, 1) == 1)
        m_held = took == 'y';
    ::close(ready[0]);
}

LockHeldElsewhere::~LockHeldElsewhere() {
    release();
}

void LockHeldElsewhere::release() {
    // Closing comes first because it gives the child end of file; waiting before that would never
    // return.
    if (m_releaseFd >= 0) {
        ::close(m_releaseFd);
        m_releaseFd = -1;
    }
    if (m_child > 0) {
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }
    m_held = false;
}
