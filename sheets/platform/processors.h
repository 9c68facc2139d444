// The processors this process may run on: every decision on how many
// threads to start is taken from this one count.
#pragma once

#include <cstddef>

namespace ratedesk {

// The processors this process may run on, as its affinity mask leaves them
// (taskset, a cgroup's cpuset, a Windows job or start /affinity); at least 1.
std::size_t usableProcessors();

}  // namespace ratedesk
