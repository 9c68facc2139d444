/*
 * Converts a time_t to local calendar time with the reentrant localtime_r; failure gives nullopt.
 */
#include "sheets/platform/local_time.h"

namespace ratedesk {

std::optional<std::tm> localTime(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return local;
}

}  // namespace ratedesk
