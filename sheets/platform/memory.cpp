/*
 * Words memory sizes and the out-of-memory reason for messages; 524300000 bytes become "524.3 MB".
 */
#include "sheets/platform/memory.h"

#include <cstdio>

namespace ratedesk {

std::string megabytesText(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string outOfMemoryReason() { return "more memory than " + memoryLimit().whose; }

}  // namespace ratedesk
