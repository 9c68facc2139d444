// The memory this process may take: the machine's, or less where the
// process has a limit of its own (ulimit -v, a Windows job).
#pragma once

#include <cstdint>
#include <string>

namespace ratedesk {

struct MemoryLimit {
  std::uint64_t bytes = 0;
  // Whose limit it is, to end a sentence: "this machine has", or "this
  // process may use (its address-space limit is 524.3 MB)".
  std::string whose;
};

// The lower of the machine's physical memory (4 GiB when the system does
// not tell) and the process's own limit, read afresh.
MemoryLimit memoryLimit();

// Bytes as the messages write them, in megabytes of 10^6 bytes with one
// decimal: "524.3 MB".
std::string megabytesText(std::uint64_t bytes);

// "more memory than " + memoryLimit().whose: the reason for a job that ran
// out of memory.
std::string outOfMemoryReason();

// Where the process has a limit of its own, keeps the allocator from
// reserving address space for each thread (glibc reserves 64 MiB a thread
// arena), so that the reader's threads do not use up the limit. Call once,
// before threads start; does nothing without a limit, or where the
// allocator reserves nothing.
void fitAllocatorToLimit();

}  // namespace ratedesk
