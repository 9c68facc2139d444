#include "sheets/platform/pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace ratedesk {

void* mapPages(std::size_t bytes) {
  void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
}

void* resizePages(void* data, std::size_t bytes, std::size_t newBytes) {
#if defined(MREMAP_MAYMOVE)
  // Refused where advice given to part of the pages split them into
  // mappings of different kinds.
  void* moved = ::mremap(data, bytes, newBytes, MREMAP_MAYMOVE);
  return moved == MAP_FAILED ? nullptr : moved;
#else
  (void)data;
  (void)bytes;
  (void)newBytes;
  return nullptr;
#endif
}

void unmapPages(void* data, std::size_t bytes) { ::munmap(data, bytes); }

void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (bytes < kHuge) return;  // no huge page fits
  // The advice covers the buffer's whole pages, not just its
  // huge-page-aligned middle: a large buffer lies in a mapping of its own,
  // and advice given to part of it would split it into mappings that can no
  // longer grow in place.
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPageBytes - 1) & ~(kPageBytes - 1);
  const std::uintptr_t last = (start + bytes) & ~(kPageBytes - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace ratedesk
