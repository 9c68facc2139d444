// Memory in pages of its own, for the large tables of a sheet (see
// GrowingArray): a table that grows keeps its place where the system can
// make room behind it, and only the pages written are ever taken in. Sizes
// are in bytes, whole pages (kPageBytes) of them.
#pragma once

#include <cstddef>

namespace ratedesk {

inline constexpr std::size_t kPageBytes = 4096;

// bytes of fresh zeroed pages; nullptr when the system refuses them.
void* mapPages(std::size_t bytes);
// Makes pages from mapPages newBytes long, keeping their content up to the
// shorter length: where they lie (Windows: within the address space taken
// for them, a quarter of which is used at first), or moved without a copy
// (Linux: mremap). nullptr when neither can be done; they are then as they
// were, and the caller copies them into fresh pages.
void* resizePages(void* data, std::size_t bytes, std::size_t newBytes);
void unmapPages(void* data, std::size_t bytes);

// Asks for huge pages behind [data, data + bytes): with pages of 4 KiB, the
// faults of taking them in cost a read of millions of cells a third of its
// time. Only a hint; only whole pages of the range get it, and where the
// system has none it does nothing.
void adviseHugePages(const void* data, std::size_t bytes);

}  // namespace ratedesk
