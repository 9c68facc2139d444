/*
 * Checks when two rate lines share a key, when their rates differ, and that the indexed comparison
 * gives the same result as the pairwise one, which serves as the reference. Small tables put one
 * old line against one new line, so the number of differences, 0 or 1, answers a single question
 * about cell equality. Random sheets then go through findRateDifferences with both comparisons,
 * and the differences and both updated workbooks must agree as text. The sheets come from one
 * seeded generator, so the order in which they are drawn is part of the test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compare/rate_comparison.h"
#include "compare/rate_difference.h"
#include "tests/compare/difference_text.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// What a walk gives: its differences in order, then each old line's final
// rate and mark.
std::string describeChanges(const RateLines& oldLines, const RateLines& newLines, LineComparison compare) {
  // The text gathers all that a walk reports, so comparing two strings compares the order of the
  // differences, the final rates and the count at once.
  std::string out;
  const RateChanges changes = compare(oldLines, newLines, [&](const Difference& d) {
    out += test::describeDifference(valuesOf(d, oldLines, newLines));
    return true;
  });
  for (std::size_t a = 0; a < changes.finalRateFrom.size(); ++a) {
    // An entry is either an index into the new lines or kAsRead. For one old rate 1000 against one
    // new rate 1200 it is 0, so the new line's rate is shown, marked " red"; with kAsRead the old
    // line's own rate is shown unmarked.
    const std::uint32_t from = changes.finalRateFrom[a];
    out += std::to_string(a + 1) + " " +
           test::describe(from == Difference::kAsRead ? oldLines[a].rate() : newLines[from].rate()) +
           (from == Difference::kAsRead ? "" : " red") + "\n";
  }
  return out + std::to_string(changes.differences) + " differences\n";
}

// Destination and container are fixed, so the origin alone decides whether two of these lines
// share a key.
RateLine line(Value origin, Value rate) {
  RateLine line;
  line.origin = std::move(origin);
  line.destination = Value::text("AUEC");
  line.container = Value::text("20Gp");
  line.rate = std::move(rate);
  return line;
}

TEST(RateComparison, KeysCompareAsCellValues) {
  // NaN and the zeros are where an index could go wrong: -0.0 and 0.0 differ in their bits yet are
  // equal, while a NaN is unequal even to itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    Value oldOrigin;
    Value newOrigin;
    bool match;
  } cases[] = {
      {"identical text", Value::text("CNSHA"), Value::text("CNSHA"), true},
      {"case counts", Value::text("CNSHA"), Value::text("cnsha"), false},
      {"a trailing space counts", Value::text("CNSHA"), Value::text("CNSHA "), false},
      {"text never equals a number", Value::text("1"), Value::number(1), false},
      {"a boolean equals its number", Value::boolean(true), Value::number(1), true},
      {"an error code equals its number", Value::error(7), Value::number(7), true},
      {"FALSE equals 0", Value::boolean(false), Value::number(0), true},
      {"-0.0 equals 0.0", Value::number(-0.0), Value::number(0.0), true},
      {"an empty cell equals the empty text", Value(), Value::text(""), true},
      {"the empty text is not a space", Value::text(""), Value::text(" "), false},
      {"the empty text is not zero", Value(), Value::number(0), false},
      {"numbers compare exactly", Value::number(0.1 + 0.2), Value::number(0.3), false},
      {"NaN equals nothing", Value::number(nan), Value::number(nan), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RateLines oldLines = {line(c.oldOrigin, Value::number(1000))};
    const RateLines newLines = {line(c.newOrigin, Value::number(1200))};
    // The rates 1000 and 1200 differ in every case, so a difference is counted exactly when the
    // keys match.
    EXPECT_EQ(compareRateLines(oldLines, newLines).differences, c.match ? 1u : 0u);
    EXPECT_EQ(describeChanges(oldLines, newLines, compareRateLines),
              describeChanges(oldLines, newLines, compareRateLinesPairwise));
  }
}

TEST(RateComparison, RatesCompareAsCellValues) {
  const struct {
    Value oldRate;
    Value newRate;
    bool changed;
  } cases[] = {
      {Value::number(1000), Value::number(1000), false},
      {Value::text("1000"), Value::number(1000), true},
      {Value::boolean(true), Value::number(1), false},
      {Value::error(42), Value::number(42), false},
      {Value(), Value::text(""), false},
      {Value(), Value::number(900), true},
      {Value::number(-0.0), Value::number(0.0), false},
      {Value::text("ON REQUEST"), Value::text("ON REQUEST"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test::describe(c.oldRate) + " / " + test::describe(c.newRate));
    const RateLines oldLines = {line(Value::text("CNSHA"), c.oldRate)};
    const RateLines newLines = {line(Value::text("CNSHA"), c.newRate)};
    const RateChanges changes = compareRateLines(oldLines, newLines);
    ASSERT_EQ(changes.differences, c.changed ? 1u : 0u);
    // Checked with ASSERT because the next line reads entry 0. That entry must be 0, the index of
    // the only new line, when the rate changed.
    ASSERT_EQ(changes.finalRateFrom.size(), 1u);
    EXPECT_EQ(changes.finalRateFrom[0], c.changed ? 0u : Difference::kAsRead);
    // The lines stay as read.
    EXPECT_EQ(test::describe(oldLines[0].rate()), test::describe(c.oldRate));
  }
}

// Random Hyundai sheets with few origins, so that keys repeat within and
// across the two sheets, and rates of every kind.
class SheetMaker {
 public:
  // The same seed repeats the same engine output, but std::uniform_int_distribution may map it
  // differently in another standard library, so tests should not rely on exact sheets.
  explicit SheetMaker(unsigned seed) : m_random(seed) {}

  Sheet make() {
    SheetBuilder b;
    b.setText(1, 1, "S/C NO.");
    b.setText(1, 2, "HDMU");
    b.setText(3, 2, "POL");
    const std::uint32_t routes = pick(25);
    // The rows are filled up to the closing row, so `routes` sets a size and not an exact count.
    // With routes 20 and an extra 1, closing is 27 and rows 5 to 25 may hold routes; with 0 routes
    // it is still 16, which leaves rows 5 to 14.
    const std::uint32_t closing = std::max<std::uint32_t>(16, 6 + routes + pick(3));
    for (std::uint32_t row = 5; row + 1 < closing; ++row) {
      if (pick(6) == 0) continue;  // a blank row between routes
      setOrigin(b, row);
      setRate(b, row, 3, false);
      setRate(b, row, 4, true);
      setRate(b, row, 5, true);
      b.setText(row, 10, "VIA BUSAN");
      b.setNumber(row, 15, 45292);
      b.setNumber(row, 16, 45657);
    }
    b.setText(closing, 1, "REMARKS");
    return std::move(b).finish();
  }

 private:
  // Gives 0 to n - 1. n must be at least 1, since 0 - 1 wraps round to the largest unsigned value.
  std::uint32_t pick(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(m_random); }

  void setOrigin(SheetBuilder& b, std::uint32_t row) {
    // The origins include near matches on purpose: the text "1" must not match the number 1, but
    // TRUE must, and -0.0 must match 0.0.
    switch (pick(9)) {
      case 0: b.setText(row, 2, "CNNGB"); break;
      case 1: b.setText(row, 2, "cnsha"); break;
      case 2: b.setText(row, 2, "1"); break;
      case 3: b.setNumber(row, 2, 1); break;
      case 4: b.setBoolean(row, 2, true); break;
      case 5: b.setNumber(row, 2, -0.0); break;
      case 6: b.setNumber(row, 2, 0.0); break;
      case 7: b.setError(row, 2, 7); break;
      default: b.setText(row, 2, "CNSHA"); break;
    }
  }

  // Column D must hold something for the row to be a route.
  void setRate(SheetBuilder& b, std::uint32_t row, std::uint32_t col, bool mayBeEmpty) {
    // When the cell may not be empty, pick(8) stops at 7 and cannot reach the default. Case 7 is a
    // single space, which still fills the cell. TRUE and 1, and the error 42 and the number 42,
    // are equal rates; the text "1000" and the number are not.
    switch (pick(mayBeEmpty ? 9 : 8)) {
      case 0: b.setNumber(row, col, 1000); break;
      case 1: b.setNumber(row, col, 1200); break;
      case 2: b.setText(row, col, "1000"); break;
      case 3: b.setBoolean(row, col, true); break;
      case 4: b.setNumber(row, col, 1); break;
      case 5: b.setError(row, col, 42); break;
      case 6: b.setNumber(row, col, 42); break;
      case 7: b.setText(row, col, " "); break;
      default: break;  // empty
    }
  }

  // All draws share this engine, so one more or one fewer call of pick changes every later cell
  // and sheet.
  std::mt19937 m_random;
};

TEST(RateComparison, IndexedEqualsPairwiseOnRandomSheets) {
  SheetMaker maker(20240117);
  std::size_t differences = 0;
  for (int pair = 0; pair < 200; ++pair) {
    SCOPED_TRACE(pair);
    // Two separate statements fix which sheet is drawn first; as arguments of one call, their
    // order would be unspecified.
    const Sheet oldSheet = maker.make();
    const Sheet newSheet = maker.make();
    const RateDifferences indexed = findRateDifferences(oldSheet, newSheet, compareRateLines);
    const RateDifferences pairwise = findRateDifferences(oldSheet, newSheet, compareRateLinesPairwise);
    ASSERT_EQ(test::describeDifferences(indexed.differences), test::describeDifferences(pairwise.differences));
    ASSERT_EQ(test::describe(indexed.filledUpdated), test::describe(pairwise.filledUpdated));
    ASSERT_EQ(test::describe(indexed.cubicValuesUpdated), test::describe(pairwise.cubicValuesUpdated));
    differences += indexed.differences.size();
  }
  // Guards against an empty success: if the sheets shared few keys, both comparisons would agree
  // on almost nothing. The bound asks for more than 25 differences a pair on average.
  EXPECT_GT(differences, 5000u) << "the generated sheets hardly share keys";
}

}  // namespace
}  // namespace ratedesk
