// Date text: the calendar date of an Excel date serial, as YYYY-MM-DD.
//
// The whole part of the serial counts days; the time of day is dropped after
// rounding the serial to the nearest second, so 23:59:59.5 and later belong
// to the next day, as Excel shows such a date-time.
//   1900 system: serials 1 to 59 are 1 January to 28 February 1900 (Excel's
//     own count); 60 is the 29 February 1900 that Excel counts but that never
//     was, and has no date text; from 61 on, 30 December 1899 + serial.
//   1904 system: 1 January 1904 + serial, from serial 1 on.
// Below one day (zero included), negative, not finite, or past 31 December
// 9999: no date text.
#pragma once

#include <optional>
#include <string>

#include "sheets/sheet.h"
#include "sheets/value.h"

namespace ratedesk {

// The date text of a serial, or nothing.
std::optional<std::string> dateTextOf(double serial, DateSystem system);

// The date text of a cell value. Throws DateError when the value is not a
// number or the serial has no date text.
std::string dateText(const Value& value, DateSystem system);

}  // namespace ratedesk
