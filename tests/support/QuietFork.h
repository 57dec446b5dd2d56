#pragma once

#include <sys/types.h>

// fork() for tests whose process runs other threads (servers, the network thread). The child gets
// only the calling thread; a lock another thread held at that moment stays held in the child for
// good. glibc's allocator guards itself against that, but the address sanitizer's allocator of
// this compiler does not, and children then hang in their first allocation. So the fork waits,
// for a short while at most, until every other thread sleeps, which none does inside the
// allocator.
pid_t quietFork();
