// OOCL validity texts. A text that gives two dates gives them as DD-MM-YYYY
// of real days from 1969 to 2068, and written back as "D/M/YY - D/M/YY"
// they give the same pair; any other text comes back whole, without expiry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "carriers/oocl_parsing.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using ratedesk::fuzz::check;

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "D/M/YY" of a "DD-MM-YYYY" text of a real day, or "" when it is none.
std::string writtenBack(const std::string& date) {
  if (date.size() != 10 || date[2] != '-' || date[5] != '-') return {};
  for (const std::size_t i : {0, 1, 3, 4, 6, 7, 8, 9}) {
    if (date[i] < '0' || date[i] > '9') return {};
  }
  const int day = std::stoi(date.substr(0, 2));
  const int month = std::stoi(date.substr(3, 2));
  const int year = std::stoi(date.substr(6));
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1969 || year > 2068 || month < 1 || month > 12 || day < 1) return {};
  if (day > kDays[month - 1] + (month == 2 && leap(year) ? 1 : 0)) return {};
  return std::to_string(day) + "/" + std::to_string(month) + "/" + date.substr(8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ratedesk::ValidityPair pair = ratedesk::date(text);
  if (!pair.expiry) {
    check(pair.start == text, "a text without two dates comes back whole");
    return 0;
  }
  const std::string start = writtenBack(pair.start);
  const std::string expiry = writtenBack(*pair.expiry);
  check(!start.empty() && !expiry.empty(), "dates are DD-MM-YYYY of real days from 1969 to 2068");
  check(ratedesk::date(start + " - " + expiry) == pair, "dates written back read the same");
  return 0;
}
