/*
 * Checks how date serials become year-month-day text in both counting systems. dateTextOf gives an
 * empty result for a serial that has no date, while dateText takes a cell value and throws
 * DateError instead. The cases sit on the edges: the end of February 1900, rounding at midnight,
 * and the last day of 9999.
 */
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sheets/date_text.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Serial 43831 in the 1904 system is the same day as 43831 + 1462 = 45293 in the 1900 system, one
// day after 45292, hence 2024-01-02.
TEST(DateText, BothSystems) {
  const struct {
    double serial;
    DateSystem system;
    const char* text;
  } cases[] = {
      {43831, DateSystem::D1900, "2020-01-01"},
      {43831, DateSystem::D1904, "2024-01-02"},
      {45292, DateSystem::D1900, "2024-01-01"},
      {45657, DateSystem::D1900, "2024-12-31"},
      {61, DateSystem::D1900, "1900-03-01"},
      {59, DateSystem::D1900, "1900-02-28"},
      {1, DateSystem::D1900, "1900-01-01"},
      {1, DateSystem::D1904, "1904-01-02"},
      {45292.75, DateSystem::D1900, "2024-01-01"},  // the time of day is dropped
      {45292.0 + 86399.4 / 86400, DateSystem::D1900, "2024-01-01"},
      {45292.0 + 86399.6 / 86400, DateSystem::D1900, "2024-01-02"},  // rounds to midnight
      {2958465, DateSystem::D1900, "9999-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dateTextOf(c.serial, c.system).value_or("none"), c.text) << c.serial;
  }
}

TEST(DateText, ValuesWithoutDateText) {
  // In the 1900 system 60 would be 29 February 1900, a day that did not exist, and 2958466 is one
  // past 9999-12-31.
  const double none[] = {0.0,
                         0.5,
                         -1.0,
                         60.0,
                         2958466.0,
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};
  for (double serial : none) EXPECT_FALSE(dateTextOf(serial, DateSystem::D1900)) << serial;
  EXPECT_FALSE(dateTextOf(0.0, DateSystem::D1904));
  EXPECT_FALSE(dateTextOf(2957004.0, DateSystem::D1904));  // past 9999-12-31 in 1904 counting
}

TEST(DateText, FailuresOfCellValues) {
  EXPECT_EQ(dateText(Value::number(43831), DateSystem::D1900), "2020-01-01");
  EXPECT_EQ(dateText(Value::boolean(true), DateSystem::D1900), "1900-01-01");  // booleans read as 1
  EXPECT_THROW(dateText(Value::text("01/01/2020"), DateSystem::D1900), DateError);
  EXPECT_THROW(dateText(Value(), DateSystem::D1900), DateError);
  EXPECT_THROW(dateText(Value::number(0), DateSystem::D1900), DateError);
  EXPECT_THROW(dateText(Value::number(-3), DateSystem::D1904), DateError);
  // A huge text is quoted by its start: the reason stays one short line.
  const std::string reason = test::failureReason<DateError>(
      [] { dateText(Value::text(std::string(50 << 20, '1') + "\n"), DateSystem::D1900); });
  // 50 << 20 ones and the line break make 52428801 characters, of which the first 60 are quoted
  // before the ellipsis.
  EXPECT_EQ(reason, "the text \"" + std::string(60, '1') +
                        "\xE2\x80\xA6\" (52428801 characters) stands where a date serial is needed");
}

}  // namespace
}  // namespace ratedesk
