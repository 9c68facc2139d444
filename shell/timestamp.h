// The timestamp text of the job log, and the clock that job runs read.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include "sheets/scoped_override.h"

namespace ratedesk {

using TimePoint = std::chrono::system_clock::time_point;

// The local time of t as "YYYY-MM-DD HH:MM:SS.ffffff"; without the point and
// the fraction when the microseconds are 0. No time zone is written. Throws
// Failure when the local time cannot be told.
std::string timestampText(TimePoint t);

// The clock reading of now through the installed clock (the system clock
// unless a test installed another), as timestamp text.
std::string nowText();

// Installs a clock for its lifetime and restores the previous one after.
class ScopedClock : public ScopedOverride<std::function<TimePoint()>> {
 public:
  explicit ScopedClock(std::function<TimePoint()> clock);
};

}  // namespace ratedesk
