#include "sheets/platform/pages.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace ratedesk {

namespace {

// The address space taken for a table: room to grow in place to four times
// its first size, and to 1 GiB in any case. Address space is not memory:
// only the pages committed count against the system's commit limit.
constexpr std::size_t kLeastReserved = std::size_t{1} << 30;

}  // namespace

void* mapPages(std::size_t bytes) {
  const std::size_t wanted = bytes > SIZE_MAX / 4 ? bytes : std::max(bytes * 4, kLeastReserved);
  void* base = VirtualAlloc(nullptr, wanted, MEM_RESERVE, PAGE_NOACCESS);
  if (base == nullptr) base = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
  if (base == nullptr) return nullptr;
  if (VirtualAlloc(base, bytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    VirtualFree(base, 0, MEM_RELEASE);
    return nullptr;
  }
  return base;
}

void* resizePages(void* data, std::size_t bytes, std::size_t newBytes) {
  char* const base = static_cast<char*>(data);
  if (newBytes <= bytes) {
    // The tail goes back to the system; its address space stays taken.
    if (newBytes < bytes && VirtualFree(base + newBytes, bytes - newBytes, MEM_DECOMMIT) == 0) return nullptr;
    return data;
  }
  // In place when the address space behind is the table's own, still free.
  MEMORY_BASIC_INFORMATION behind{};
  if (VirtualQuery(base + bytes, &behind, sizeof behind) != sizeof behind) return nullptr;
  if (behind.AllocationBase != data || behind.State != MEM_RESERVE || behind.RegionSize < newBytes - bytes) {
    return nullptr;
  }
  return VirtualAlloc(base + bytes, newBytes - bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr ? data : nullptr;
}

void unmapPages(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }

// Large pages need a privilege clerks do not have: the hint is never given.
void adviseHugePages(const void*, std::size_t) {}

}  // namespace ratedesk
