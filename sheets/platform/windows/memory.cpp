#include "sheets/platform/memory.h"

#include <windows.h>

namespace ratedesk {

MemoryLimit memoryLimit() {
  MemoryLimit limit;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  limit.bytes =
      GlobalMemoryStatusEx(&status) != 0 && status.ullTotalPhys > 0 ? status.ullTotalPhys : std::uint64_t{4} << 30;
  limit.whose = "this machine has";
  // A job the process runs in may cap its committed memory, or the job's.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
  if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job, nullptr) != 0) {
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0 && job.ProcessMemoryLimit < limit.bytes) {
      limit.bytes = job.ProcessMemoryLimit;
      limit.whose = "this process may use (its job's memory limit is " + megabytesText(limit.bytes) + ")";
    }
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0 && job.JobMemoryLimit < limit.bytes) {
      limit.bytes = job.JobMemoryLimit;
      limit.whose = "this process may use (its job's memory limit is " + megabytesText(limit.bytes) + ")";
    }
  }
  return limit;
}

// The Windows heap reserves no address space for each thread.
void fitAllocatorToLimit() {}

}  // namespace ratedesk
