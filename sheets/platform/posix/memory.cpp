/*
 * Finds the memory ceiling this process works under and, where its mappings are limited, holds
 * glibc to a single malloc arena. Both functions read the soft resource limits through one helper,
 * for which an unlimited or unreadable resource counts as no limit.
 */
#include "sheets/platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <optional>

namespace ratedesk {

namespace {

std::optional<std::uint64_t> limitOf(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

}  // namespace

MemoryLimit memoryLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  MemoryLimit limit;
  // Either count may come back as -1, and then 4 GiB stands in. Both factors are widened first, so
  // the product cannot overflow a 32-bit long.
  limit.bytes = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                          : std::uint64_t{4} << 30;
  limit.whose = "this machine has";
  // Linux counts private writable mappings, the allocator's too, against
  // the data-size limit as well.
  for (const auto& [resource, name] : {std::pair{RLIMIT_AS, "address-space"}, std::pair{RLIMIT_DATA, "data-size"}}) {
    const auto own = limitOf(resource);
    // The smallest ceiling wins: with 16 GiB of memory, an 8 GiB address-space limit and a 12 GiB
    // data-size limit, the result stays 8 GiB and the text names the address-space limit.
    if (own && *own < limit.bytes) {
      limit.bytes = *own;
      limit.whose = std::string("this process may use (its ") + name + " limit is " + megabytesText(*own) + ")";
    }
  }
  return limit;
}

void fitAllocatorToLimit() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
  // Each further arena would reserve address space of its own, which counts against the limit even
  // while hardly used.
  if (limitOf(RLIMIT_AS) || limitOf(RLIMIT_DATA)) ::mallopt(M_ARENA_MAX, 1);
#endif
}

}  // namespace ratedesk
