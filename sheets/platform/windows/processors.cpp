#include "sheets/platform/processors.h"

#include <windows.h>

#include <bitset>
#include <thread>

namespace ratedesk {

std::size_t usableProcessors() {
  // The mask covers the process's processor group, 64 processors at most,
  // which is where a process's threads run unless it asks for more.
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
    return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

}  // namespace ratedesk
