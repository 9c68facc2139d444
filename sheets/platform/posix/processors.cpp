/*
 * Counts the processors in the affinity mask, else takes the hardware count.
 */
#include "sheets/platform/processors.h"

#include <sched.h>

#include <thread>

namespace ratedesk {

std::size_t usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned count = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when it cannot tell.
  return count == 0 ? 1 : count;
}

}  // namespace ratedesk
