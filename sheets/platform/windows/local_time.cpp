/*
 * Converts a time_t to local calendar time with localtime_s, which returns zero on success.
 */
#include "sheets/platform/local_time.h"

namespace ratedesk {

std::optional<std::tm> localTime(std::time_t moment) {
  std::tm local{};
  if (localtime_s(&local, &moment) != 0) return std::nullopt;
  return local;
}

}  // namespace ratedesk
