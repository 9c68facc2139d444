/*
 * Runs convertHyundai on small sheets built in memory and checks where it finds the rate table,
 * which rows it reads as routes, and what it does with origin codes and dates. Each test strings
 * together groups of cells, sheetOf writes them into a Sheet, and the result is checked through
 * its lines, its two output books or the one-line text that outline makes of it. The order of the
 * groups matters, since a later group can replace a cell of an earlier one. Rows and columns count
 * from 0 in the sheets but from 1 in the output books.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Both indexes count from 0, so {3, 2} is cell C4. The kind of the value decides which setter
// sheetOf calls.
struct Cell {
  std::uint32_t row;
  std::uint32_t col;
  Value value;
};

Value text(const char* s) { return Value::text(s); }
Value number(double n) { return Value::number(n); }

// A route in row `row`: origin in C, rates in D to F, via in K, validity in P and Q.
std::vector<Cell> route(std::uint32_t row, const char* origin, double rate) {
  // Column B stays empty, so a route row cannot be taken for the closing row, which needs B
  // filled. The three rates differ by 1 to tell the sizes apart. The serials 45292 and 45657 are
  // 2024-01-01 and 2024-12-31 in the 1900 date system.
  return {{row, 2, text(origin)},     {row, 3, number(rate)},       {row, 4, number(rate + 1)},
          {row, 5, number(rate + 2)}, {row, 10, text("VIA BUSAN")}, {row, 15, number(45292)},
          {row, 16, number(45657)}};
}

// Writes the groups in the order given, so a cell that comes again in a later group ends with the
// later value. DatesInTheSheetsDateSystem relies on this to replace the validity of a route.
Sheet sheetOf(const std::vector<std::vector<Cell>>& groups, DateSystem system = DateSystem::D1900) {
  SheetBuilder builder;
  builder.setDateSystem(system);
  for (const auto& group : groups) {
    for (const Cell& c : group) {
      switch (c.value.kind()) {
        case CellKind::Text: builder.setText(c.row, c.col, c.value.text()); break;
        case CellKind::Number: builder.setNumber(c.row, c.col, c.value.number()); break;
        // A Value hands out booleans and error codes through number(), so both are turned back
        // into the type their setter takes.
        case CellKind::Boolean: builder.setBoolean(c.row, c.col, c.value.number() != 0); break;
        case CellKind::Error: builder.setError(c.row, c.col, static_cast<int>(c.value.number())); break;
        case CellKind::Empty: break;
      }
    }
  }
  return std::move(builder).finish();
}

const std::vector<Cell> kContract = {{1, 1, text("S/C NO.")}, {1, 2, text("HDMU-1")}};
// POL in C4, row index 3, makes the route loop start two rows below, at index 5.
const std::vector<Cell> kPolAt3 = {{3, 2, text("POL")}};
// B21 is filled and C21 is not, so row index 20 closes the table. The end is then 19, which is
// exclusive: the last route row read is 18.
const std::vector<Cell> kClosingAt20 = {{20, 1, text("REMARKS")}};

// The rows and routes the scans find, and the contract of the first line.
std::string outline(const Sheet& sheet) {
  // A route gives three lines, hence the division by 3. The recorded count comes from the row
  // bounds instead, as (end - start - 1) * 3: start 5 and end 19 give 39, however many routes were
  // found. The contract is left out when there are no lines, because lines[0] would not exist.
  try {
    const HyundaiConversion c = convertHyundai(sheet, OriginCodes::Mapped);
    return "start " + std::to_string(c.startRow) + " end " + std::to_string(c.endRow) + " routes " +
           std::to_string(c.lines.size() / 3) + " lines " + std::to_string(c.recordedLineCount()) +
           (c.lines.empty() ? "" : " contract " + test::describe(c.lines[0].contract()));
  } catch (const Failure& e) {
    return std::string("fails: ") + e.what();
  }
}

// With POL at index 3 and the closing row at 20, rows 5 to 18 are read, so routes placed at 4 and
// 19 are passed over. A closing row counts from index 16 on. When it lies too close to POL the
// loop is empty and the count goes below zero: start 18 and end 16 give (16 - 18 - 1) * 3 = -9.
TEST(ConvertHyundai, ScansAndRouteLoop) {
  const struct {
    const char* name;
    std::vector<std::vector<Cell>> groups;
    std::string expected;
  } cases[] = {
      {"routes from POL + 2 to two rows above the closing row",
       {kContract, kPolAt3, route(4, "CNAAA", 1), route(5, "CNBBB", 2), route(18, "CNCCC", 3), route(19, "CNDDD", 4),
        kClosingAt20},
       "start 5 end 19 routes 2 lines 39 contract text \"HDMU-1\""},
      {"an S/C NO. right of POL in its row is never seen",
       {kContract,
        {{3, 2, text("POL")}, {3, 5, text("S/C NO.")}, {3, 6, text("HIDDEN")}},
        route(6, "CNAAA", 1),
        kClosingAt20},
       "start 5 end 19 routes 1 lines 39 contract text \"HDMU-1\""},
      {"the label scan runs on after POL: a lower S/C NO. wins",
       {kContract, kPolAt3, {{4, 1, text("S/C NO.")}, {4, 2, number(77)}}, route(6, "CNAAA", 1), kClosingAt20},
       "start 5 end 19 routes 1 lines 39 contract number 77.0"},
      {"an S/C NO. with nothing right of it gives an empty contract number",
       {{{1, 1, text("S/C NO.")}}, kPolAt3, route(6, "CNAAA", 1), kClosingAt20},
       "start 5 end 19 routes 1 lines 39 contract empty"},
      {"a closing-like row above row index 16 does not close",
       {kContract, kPolAt3, {{15, 1, text("NOTE")}}, route(14, "CNAAA", 1), {{16, 1, text("REMARKS")}}},
       "start 5 end 15 routes 1 lines 27 contract text \"HDMU-1\""},
      {"a closing row with C filled by a number is no closing row",
       {kContract, kPolAt3, {{16, 1, text("x")}, {16, 2, number(0)}}, route(17, "CNAAA", 1), kClosingAt20},
       "start 5 end 19 routes 1 lines 39 contract text \"HDMU-1\""},
      {"a single space in B closes; a single space in C does not count as empty",
       {kContract,
        kPolAt3,
        {{16, 1, text(" ")}, {16, 2, text(" ")}, {16, 3, number(1)}},
        {{17, 16, number(1)}},
        {{18, 1, text(" ")}}},
       "fails: the via text in cell K17 is empty"},
      {"three columns and no route row reads nothing outside the sheet",
       {kContract, kPolAt3, {{6, 1, number(1)}}, kClosingAt20},
       "start 5 end 19 routes 0 lines 39"},
      {"a closing row at the POL row gives an empty loop and a negative count",
       {{{16, 2, text("POL")}, {16, 1, text("NO.")}}, {{17, 1, text("REMARKS")}}, route(18, "CNAAA", 1)},
       "start 18 end 16 routes 0 lines -9"},
      {"no POL",
       {kContract, route(6, "CNAAA", 1), kClosingAt20},
       "fails: no cell holds \"POL\": the sheet has no Hyundai rate table"},
      {"a POL label with a trailing space is no label",
       {kContract, {{3, 2, text("POL ")}}, route(6, "CNAAA", 1), kClosingAt20},
       "fails: no cell holds \"POL\": the sheet has no Hyundai rate table"},
      {"fewer than 17 rows",
       {kContract, kPolAt3, route(6, "CNAAA", 1), {{15, 1, text("REMARKS")}}},
       "fails: no closing row: no row from row 17 on has column B filled and column C empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outline(sheetOf(c.groups)), c.expected);
  }
}

TEST(ConvertHyundai, OriginCodeMapOnlyForTheConversion) {
  const Sheet sheet = sheetOf({kContract, kPolAt3, route(5, "CNSHA", 1), route(6, "CNCGO", 2), kClosingAt20});
  const HyundaiConversion mapped = convertHyundai(sheet, OriginCodes::Mapped);
  const HyundaiConversion asRead = convertHyundai(sheet, OriginCodes::AsRead);
  ASSERT_EQ(mapped.lines.size(), 6u);
  ASSERT_EQ(asRead.lines.size(), 6u);
  for (std::size_t n = 0; n < 6; ++n) {
    SCOPED_TRACE(n);
    const char* sheetCode = n < 3 ? "CNSHA" : "CNCGO";
    EXPECT_EQ(mapped.lines[n].origin(), text(n < 3 ? "CNSGH" : "CNZGZ"));
    EXPECT_EQ(asRead.lines[n].origin(), text(sheetCode));
    // The source origin keeps the code of the sheet in both readings, whatever origin() gives.
    EXPECT_EQ(mapped.lines[n].sourceOrigin(), text(sheetCode));
    EXPECT_EQ(asRead.lines[n].sourceOrigin(), text(sheetCode));
    EXPECT_EQ(mapped.lines[n].sourceRow(), n < 3 ? 5u : 6u);
  }
  // Beyond column A the two readings write the same, and CubicValues B is the origin as read.
  const RateBooks mappedBooks = mapped.books();
  const RateBooks asReadBooks = asRead.books();
  OutputBook mappedFilled = mappedBooks.filled;
  // The six lines fill rows 2 to 7, below the heading row. With column A taken from the other
  // book, the comparison that follows fails on a difference in any other column.
  for (std::size_t row = 2; row <= 7; ++row) mappedFilled.set(row, 1, asReadBooks.filled.find(row, 1)->value);
  EXPECT_EQ(test::describe(mappedFilled), test::describe(asReadBooks.filled));
  EXPECT_EQ(test::describe(mappedBooks.cubicValues), test::describe(asReadBooks.cubicValues));
  // CubicValues has no heading row, so row 1 is already the first line, and its origin is the
  // unmapped code.
  EXPECT_EQ(mappedBooks.cubicValues.find(1, 2)->value, text("CNSHA"));
}

TEST(ConvertHyundai, DatesInTheSheetsDateSystem) {
  // The dates at row index 5 come after the route, so they replace its P and Q values.
  const std::vector<std::vector<Cell>> groups = {
      kContract, kPolAt3, route(5, "CNSHA", 1), {{5, 15, number(43831)}, {5, 16, number(43831.99)}}, kClosingAt20};
  const HyundaiConversion d1900 = convertHyundai(sheetOf(groups, DateSystem::D1900), OriginCodes::Mapped);
  const HyundaiConversion d1904 = convertHyundai(sheetOf(groups, DateSystem::D1904), OriginCodes::Mapped);
  ASSERT_EQ(d1900.lines.size(), 3u);
  ASSERT_EQ(d1904.lines.size(), 3u);
  // Serial 43831 is 2020-01-01 in the 1900 system. The .99 in the expiry is a time of day and must
  // not round up to the next day.
  EXPECT_EQ(d1900.lines[0].startDate(), text("2020-01-01"));
  EXPECT_EQ(d1900.lines[0].expiryDate(), text("2020-01-01"));
  // The 1904 system starts 1462 days later, so the same serial falls on 2024-01-02.
  EXPECT_EQ(d1904.lines[0].startDate(), text("2024-01-02"));
  EXPECT_EQ(d1904.lines[2].expiryDate(), text("2024-01-02"));
}

}  // namespace
}  // namespace ratedesk
