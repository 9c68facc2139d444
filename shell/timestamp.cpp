/*
 * Writes time points as local-time text for the job log. nowText() takes its reading from g_clock,
 * or from the system clock while that is empty, and passes it to timestampText(); ScopedClock
 * swaps g_clock for its lifetime.
 */
#include "shell/timestamp.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <utility>

#include "sheets/errors.h"
#include "sheets/platform/local_time.h"

namespace ratedesk {

namespace {
std::function<TimePoint()> g_clock;  // empty: the system clock
}

std::string timestampText(TimePoint t) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<microseconds>(t.time_since_epoch());
  // The cast truncates towards zero, so one microsecond before 1970 gives 0 seconds and -1 micros;
  // the step below turns them into -1 and 999999.
  auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
  auto micros = (sinceEpoch - seconds).count();
  if (micros < 0) {  // before 1970: the fraction still counts upwards
    micros += 1000000;
    seconds -= std::chrono::seconds(1);
  }
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  const std::optional<std::tm> known = localTime(whole);
  if (!known) throw Failure("cannot tell the local time");
  const std::tm& local = *known;
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string out = text;
  if (micros != 0) {
    std::snprintf(text, sizeof text, ".%06lld", static_cast<long long>(micros));
    out += text;
  }
  return out;
}

std::string nowText() { return timestampText(g_clock ? g_clock() : std::chrono::system_clock::now()); }

ScopedClock::ScopedClock(std::function<TimePoint()> clock) : ScopedOverride(g_clock, std::move(clock)) {}

}  // namespace ratedesk
