/*
 * Turns a date serial into YYYY-MM-DD text by way of a count of days since 1970-01-01. dateTextOf
 * rounds the serial to whole seconds, cuts that to days and adds the date system's epoch;
 * civilFromDays then splits the sum into year, month and day. dateText does this for a cell value
 * and turns a missing result into a DateError.
 */
#include "sheets/date_text.h"

#include <cmath>
#include <cstdio>

#include "sheets/errors.h"
#include "sheets/text/shown_text.h"

namespace ratedesk {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back
// (H. Hinnant's civil-date algorithms).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years run from 1 March here, so January and February belong to the year before and a leap day
  // comes last: 29 February gets doy 365.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct Civil {
  long long year;
  unsigned month;
  unsigned day;
};

Civil civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing: the era's last day, 146096, becomes 145999 and gives
  // 399, where 146096 / 365 would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

const long long kEpoch1900 = daysFromCivil(1899, 12, 30);
const long long kEpoch1904 = daysFromCivil(1904, 1, 1);
const long long kLastDay = daysFromCivil(9999, 12, 31);

}  // namespace

std::optional<std::string> dateTextOf(double serial, DateSystem system) {
  if (!std::isfinite(serial) || serial < 1.0) return std::nullopt;
  // Round to the nearest second before dropping the time of day.
  const double seconds = std::round(serial * 86400.0);
  if (seconds > 1e15) return std::nullopt;  // far beyond 9999; keeps the cast exact
  const long long days = static_cast<long long>(seconds) / 86400;

  long long civil = 0;
  if (system == DateSystem::D1904) {
    civil = kEpoch1904 + days;
  } else if (days >= 61) {
    // Counted from 30 December 1899, 61 is 1 March 1900; serials below 60 need one day more, as
    // day 60 never was.
    civil = kEpoch1900 + days;
  } else if (days == 60) {
    return std::nullopt;  // 29 February 1900: counted by Excel, never a day
  } else {
    civil = kEpoch1900 + days + 1;  // 1 = 1 January 1900
  }
  // Tested on the calendar day, not the serial, so one limit serves both systems.
  if (civil > kLastDay) return std::nullopt;

  const Civil c = civilFromDays(civil);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", c.year, c.month, c.day);
  return std::string(buf);
}

std::string dateText(const Value& value, DateSystem system) {
  if (!value.isNumeric()) {
    throw DateError(value.isEmpty()
                        ? "an empty cell stands where a date is needed"
                        : "the text " + quotedCellText(value.text()) + " stands where a date serial is needed");
  }
  if (auto text = dateTextOf(value.number(), system)) return *text;
  throw DateError("the number " + numberText(value.number()) + " is not a date serial Excel can show");
}

}  // namespace ratedesk
