// Date texts of Excel serials, checked against the .xlsx reader's own ISO
// date parsing, an independent count of days. The first byte picks the date
// system and the direction. A serial's date text parses back to the serial's
// day (the serial rounded to the second, its time of day dropped); a text
// YYYY-MM-DD that parses to a serial is that serial's date text; a value
// without date text fails with DateError and nothing else.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "sheets/date_text.h"
#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_text.h"
#include "tests/fuzz/support/fuzz_check.h"

using ratedesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const ratedesk::DateSystem system = (data[0] & 1) != 0 ? ratedesk::DateSystem::D1904 : ratedesk::DateSystem::D1900;
  if ((data[0] & 2) != 0) {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    // YYYY-MM-DD only: the parser also takes times of day and date-times.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return 0;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
      if (text[i] < '0' || text[i] > '9') return 0;
    }
    const auto serial = ratedesk::isoDateSerial(text, system);
    if (!serial) return 0;
    check(*serial == std::floor(*serial), "a date alone is a whole day");
    const auto back = ratedesk::dateTextOf(*serial, system);
    if (back) check(*back == text, "a date text is the text of its serial");
    return 0;
  }
  if (size < 9) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, data + 1, sizeof bits);
  // Serials near the calendar's range, where the days are.
  const double serial =
      (data[0] & 4) != 0 ? std::bit_cast<double>(bits) : static_cast<double>(bits % 3'000'000'000ULL) / 1000.0 - 1000.0;
  const auto text = ratedesk::dateTextOf(serial, system);
  std::optional<std::string> viaValue;
  try {
    viaValue = ratedesk::dateText(ratedesk::Value::number(serial), system);
  } catch (const ratedesk::DateError&) {}
  check(viaValue == text, "the value's date text is the serial's");
  if (!text) return 0;
  const auto day = ratedesk::isoDateSerial(*text, system);
  check(day.has_value(), "a date text parses");
  // The serial's own day, or the next when its time of day lies within
  // half a second of midnight.
  const double whole = std::floor(serial);
  const double timeOfDay = serial - whole;
  constexpr double kSecond = 1.0 / 86400.0;
  check(*day == whole || *day == whole + 1.0, "a date text parses back to its serial's day");
  if (*day == whole + 1.0) check(timeOfDay >= 1.0 - kSecond, "only the last half second goes to the next day");
  if (*day == whole) check(timeOfDay < 1.0 - 0.4 * kSecond, "the last half second goes to the next day");
  return 0;
}
