/*
 * Checks the steps of the OOCL conversion one by one and then together: findOoclTable locates the
 * header and closing rows, originRanges turns merged range references into rows with an origin,
 * checkRange and OriginRangeCover answer which origin covers a row, and convertOocl uses these to
 * build the rate lines. Sheets are written as lists of Excel references, which sheetOf turns into
 * cells. Two ways of counting meet here: sheet row indexes start at 0, while the rows in an
 * OriginRange start at 1 as in Excel. The merged ranges reach convertOocl through a callback, so a
 * test can see whether they were asked for.
 */
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/oocl.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// The reference needs upper-case column letters followed by a row number from 1 on, since sheetOf
// parses nothing else.
struct Cell {
  std::string ref;  // "B7"
  Value value;
};

// A sheet from Excel references, e.g. {{"B3", Value::text("Origin")}}.
Sheet sheetOf(const std::vector<Cell>& cells) {
  SheetBuilder builder;
  for (const Cell& cell : cells) {
    std::uint32_t col = 0;
    std::size_t i = 0;
    // Reads the letters as a number in base 26 with A as 1, so B is 2 and BA is 2 * 26 + 1 = 53.
    // The loop stops at the first digit, and the row number is taken from there.
    for (; cell.ref[i] >= 'A' && cell.ref[i] <= 'Z'; ++i)
      col = col * 26 + static_cast<std::uint32_t>(cell.ref[i] - 'A' + 1);
    const auto row = static_cast<std::uint32_t>(std::stoul(cell.ref.substr(i)));
    const Value& v = cell.value;
    switch (v.kind()) {
      // The reference counts from 1 and the builder from 0, hence the - 1 on both: B7 becomes row
      // 6, column 1.
      case CellKind::Text: builder.setText(row - 1, col - 1, v.text()); break;
      case CellKind::Number: builder.setNumber(row - 1, col - 1, v.number()); break;
      case CellKind::Boolean: builder.setBoolean(row - 1, col - 1, v.number() != 0); break;
      case CellKind::Error: builder.setError(row - 1, col - 1, static_cast<int>(v.number())); break;
      // An empty value writes no cell, so giving a listed cell the value Value() removes it from
      // the sheet.
      case CellKind::Empty: break;
    }
  }
  return std::move(builder).finish();
}

Value t(const char* text) { return Value::text(text); }
Value n(double number) { return Value::number(number); }

// A small rate sheet: header in row 3, closing row 17, a merged origin
// expected over B4:B6 and one data row per row 4 to 6.
std::vector<Cell> rateSheet() {
  // clang-format off
  return {{"B3", t("Origin")},   {"C3", t("Destination")}, {"D3", t("20GP")},
          {"B4", t("Shanghai")}, {"C4", t("Adl")},         {"D4", n(100)}, {"E4", n(200)}, {"F4", n(300)},
          {"C5", t("Fre")},      {"D5", n(110)},           {"E5", Value::boolean(true)}, {"F5", Value::error(42)},
          {"C6", t("Wel")},      {"D6", n(120)},           {"E6", n(220)}, {"F6", n(320)},
          {"I6", t("1/3/24 - 31/3/24")},
          {"B17", t("Remarks")}};
  // clang-format on
}

// Codes come first, then names in capitals. The sheets write Shanghai, so finding CNSHA also shows
// that the case of an origin does not matter to the conversion. It is built once and shared by the
// tests.
const PortTable& ports() {
  static const PortTable table({t("CNSHA"), t("CNNGB")}, {t("SHANGHAI"), t("NINGBO")});
  return table;
}

// A closing row has B filled and C and D empty, from row 17 on. Column D must lie inside the
// sheet, so some cases hold a cell such as D20 just to make the sheet wide enough.
TEST(FindOoclTable, HeaderAndClosingRows) {
  struct Case {
    std::vector<Cell> cells;
    // Both are row indexes from 0: a header in row 2 and a closing row 17 are {1, 16}.
    std::optional<OoclTableRows> rows;  // nothing: SheetError
    const char* what;
  };
  const std::vector<Case> cases = {
      {{{"H2", t("Origin")}, {"B5", t("Origin")}, {"B17", t("End")}, {"D20", n(1)}},
       OoclTableRows{1, 16},
       "\"Origin\" in any column, the first row wins"},
      {{{"B1", t("origin")},
        {"B2", t("Origin ")},
        {"C4", t("Origin")},
        {"B30", t("End")},
        {"D30", t("")},
        {"E30", n(1)}},
       OoclTableRows{3, 29},
       "exact comparison; an empty text is empty"},
      {{{"B1", t("Origin")}, {"B10", t("Early")}, {"B20", t("Zero")}, {"D20", n(0)}, {"B21", t("End")}, {"D22", n(1)}},
       OoclTableRows{0, 20},
       "closing from row 17 on; a 0 in D is not empty"},
      {{{"B1", t("Origin")}, {"B18", t("Note")}, {"C18", t("x")}, {"B19", t("End")}, {"D19", t("")}},
       OoclTableRows{0, 18},
       "C must be empty too"},
      {{{"B1", t("Origin")}, {"B17", t("End")}, {"D17", n(1)}}, std::nullopt, "no closing row"},
      {{{"B1", t("Origin")}, {"B16", t("End")}, {"D16", n(1)}}, std::nullopt, "sixteen rows"},
      {{{"B1", t("Origin")}, {"B17", t("End")}}, std::nullopt, "two columns: the closing row is not looked for"},
      {{{"B1", t("Origin")}, {"B17", t("End")}, {"C1", t("x")}}, std::nullopt, "three columns: column D is outside"},
      {{{"B1", t("Port")}, {"B17", t("End")}, {"D1", n(1)}}, std::nullopt, "no header"},
      {{{"B1", n(5)}, {"B17", t("End")}, {"D1", n(1)}}, std::nullopt, "no header"},
  };
  for (const Case& c : cases) {
    const Sheet sheet = sheetOf(c.cells);
    if (c.rows) {
      const OoclTableRows rows = findOoclTable(sheet);
      EXPECT_EQ(rows.header, c.rows->header) << c.what;
      EXPECT_EQ(rows.closing, c.rows->closing) << c.what;
    } else {
      EXPECT_THROW(findOoclTable(sheet), SheetError) << c.what;
    }
  }
}

TEST(OriginRanges, FromMergedRangeReferences) {
  // The 7 in B5 shows that an origin need not be text. D12 makes the sheet twelve rows high.
  const Sheet sheet = sheetOf({{"B2", t("Ningbo")}, {"B5", n(7)}, {"B8", t("Xiamen")}, {"B12", t("")}, {"D12", n(1)}});
  const std::vector<MergedRange> merged = {
      {"B2", "B4"},                                  // top row read
      {"B4", "B6"},                                  // the first non-empty row below an empty top
      {"B7", "B8"},                                  // the bottom row is never searched
      {"B8", "B8"},                                  // a single row is not searched at all
      {"A1", "A9"},                                  // other columns are dropped
      {"BA1", "BB12"}, {"b1", "b3"}, {"B9", "C12"},  // reaching right of B still counts; rows 9 to 11 are empty
      {"B2", "B3"},                                  // overlaps: kept, but the earlier range answers first
  };
  // Six of the nine references remain, in the order given. The rows searched run from the first up
  // to, but not including, the last: B4:B6 looks at rows 4 and 5 and finds the 7, while B7:B8
  // looks at row 7 alone and stays without an origin.
  const std::vector<OriginRange> expected = {{2, 4, t("Ningbo")},  {4, 6, n(7)},          {7, 8, std::nullopt},
                                             {8, 8, std::nullopt}, {9, 12, std::nullopt}, {2, 3, t("Ningbo")}};
  EXPECT_EQ(originRanges(sheet, merged), expected);
  EXPECT_TRUE(originRanges(sheet, {}).empty());
}

TEST(OriginRanges, BadReferencesAndSearchesBelowTheSheetFail) {
  const Sheet sheet = sheetOf({{"B2", t("Ningbo")}, {"D12", n(1)}});
  // A malformed reference must end in SheetError and not in an exception of the number parser.
  // This includes a row number too large for 64 bits.
  for (const MergedRange& bad : std::vector<MergedRange>{
           {"B", "B4"},
           {"B2", ""},
           {"B0", "B4"},
           {"B2x", "B4"},
           {"B99999999999999999999", "B4"},
           {"B12", "B14"},  // searches row 13, below the last row 12
           {"A12", "A14"},  // searched before it is dropped
       }) {
    EXPECT_THROW(originRanges(sheet, {bad}), SheetError) << bad.topLeft << ":" << bad.bottomRight;
  }
  // Row 13 is the excluded bottom row, so the search stays inside the sheet. The range is kept
  // even though row 12 gives no origin.
  EXPECT_EQ(originRanges(sheet, {{"B12", "B13"}}).size(), 1U);  // only row 12 is searched
}

TEST(CheckRange, FirstCoveringRange) {
  const std::vector<OriginRange> ranges = {{4, 6, t("Shanghai")}, {5, 9, t("Ningbo")}, {10, 12, std::nullopt}};
  struct Case {
    // An index from 0, while the ranges count from 1: index 3 is row 4, the first row of the
    // Shanghai range.
    std::size_t row;
    // Nothing means that no range covers the row. Index 5 is row 6, which both of the first two
    // ranges cover, and the earlier one answers.
    std::optional<Value> origin;
  };
  for (const Case& c : std::vector<Case>{{2, std::nullopt},
                                         {3, t("Shanghai")},
                                         {5, t("Shanghai")},
                                         {6, t("Ningbo")},
                                         {8, t("Ningbo")},
                                         {12, std::nullopt}}) {
    EXPECT_EQ(checkRange(c.row, ranges), c.origin) << "row index " << c.row;
  }
  // Indexes 9 and 11 are rows 10 and 12, covered by the range without an origin. That is an error,
  // unlike a row that no range covers.
  EXPECT_THROW(checkRange(9, ranges), SheetError);
  EXPECT_THROW(checkRange(11, ranges), SheetError);
  EXPECT_EQ(checkRange(0, {}), std::nullopt);
}

// Compares the cover with checkRange on random ranges, taking checkRange as the reference. The two
// must agree on the origin, on finding nothing and on failing.
TEST(OriginRangeCover, AnswersAsCheckRangeDoes) {
  // The fixed seed gives the same ranges on each run, so the round and row in a failure message
  // can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<OriginRange> ranges;
    const int count = static_cast<int>(random() % 8);
    for (int k = 0; k < count; ++k) {
      const std::size_t first = random() % 30;  // 0: a row number no reference gives
      // Gives a last row from first - 2 to first + 9, so a range may end before it starts. The
      // arithmetic is unsigned: with first 0 or 1 the result can wrap to a huge row number.
      const std::size_t last = first + random() % 12 - 2;
      std::optional<Value> origin;
      // About one range in four has no origin, which brings in the failing case. Otherwise the
      // origin is the position k, so a wrong choice among overlapping ranges shows up.
      if (random() % 4 != 0) origin = n(static_cast<double>(k));
      ranges.push_back({first, last, origin});
    }
    const std::size_t firstRow = random() % 10;
    const std::size_t endRow = firstRow + random() % 25;
    const OriginRangeCover cover(ranges, firstRow, endRow);
    // The cover is built for firstRow up to endRow, which is at most 33. Asking rows 0 to 39 also
    // tests its answers outside those bounds.
    for (std::size_t row = 0; row < 40; ++row) {
      std::optional<Value> expected;
      bool fails = false;
      try {
        expected = checkRange(row, ranges);
      } catch (const SheetError&) {
        // The failure is noted rather than passed on, because it is an expected answer that the
        // cover must repeat.
        fails = true;
      }
      if (fails) {
        EXPECT_THROW(cover.at(row), SheetError) << "round " << round << " row " << row;
      } else {
        EXPECT_EQ(cover.at(row), expected) << "round " << round << " row " << row;
      }
    }
  }
}

TEST(ConvertOocl, MergedRangesAreAskedForOnlyOnceTheTableIsFound) {
  int asked = 0;
  // Stands for a workbook whose merged ranges cannot be read. It counts the call before throwing,
  // so asked tells whether convertOocl got that far.
  const MergedRangeSource legacy = [&]() -> std::vector<MergedRange> {
    ++asked;
    throw OpenError("a legacy .xls workbook has no merged ranges to read");
  };
  std::vector<Cell> noHeader = rateSheet();
  // front() is the header cell B3, so rateSheet must keep it first in its list.
  noHeader.front().value = t("Port");
  EXPECT_THROW(convertOocl(sheetOf(noHeader), ports(), legacy), SheetError);
  std::vector<Cell> noClosing = rateSheet();
  // back() is B17, the closing row, and must stay last in rateSheet. Emptied, it is not written at
  // all.
  noClosing.back().value = Value();
  EXPECT_THROW(convertOocl(sheetOf(noClosing), ports(), legacy), SheetError);
  EXPECT_EQ(asked, 0);
  // With the table found, the source is called and its OpenError comes out of convertOocl
  // unchanged.
  EXPECT_THROW(convertOocl(sheetOf(rateSheet()), ports(), legacy), OpenError);
  EXPECT_EQ(asked, 1);
}

TEST(ConvertOocl, RatesKeepTheirKindsAndAMergedOriginCarriesDown) {
  const OoclConversion out = convertOocl(sheetOf(rateSheet()), ports(), [] {
    return std::vector<MergedRange>{{"B4", "B6"}};
  });
  // Three data rows, each with one origin and one destination, make three combinations, and three
  // container sizes for each make the nine lines.
  EXPECT_EQ(out.combinations, 3);
  EXPECT_EQ(out.polMismatches, 0);
  EXPECT_EQ(out.podMismatches, 0);
  const RateBooks books = out.books();
  // The boolean in E5 and the error in F5 must come through as such, not as numbers. The
  // destination codes, such as AUADL for Adl, do not come from ports(), which holds just the two
  // origins.
  EXPECT_EQ(test::describe(books.cubicValues),
            "A1 number 100.0\nB1 text \"20Gp\"\nC1 text \"CNSHA\"\nD1 text \"AUADL\"\n"
            "A2 number 200.0\nB2 text \"40Gp\"\nC2 text \"CNSHA\"\nD2 text \"AUADL\"\n"
            "A3 number 300.0\nB3 text \"40Hc\"\nC3 text \"CNSHA\"\nD3 text \"AUADL\"\n"
            "A4 number 110.0\nB4 text \"20Gp\"\nC4 text \"CNSHA\"\nD4 text \"AUFRE\"\n"
            "A5 boolean 1\nB5 text \"40Gp\"\nC5 text \"CNSHA\"\nD5 text \"AUFRE\"\n"
            "A6 error 42\nB6 text \"40Hc\"\nC6 text \"CNSHA\"\nD6 text \"AUFRE\"\n"
            "A7 number 120.0\nB7 text \"20Gp\"\nC7 text \"CNSHA\"\nD7 text \"NZWLG\"\n"
            "A8 number 220.0\nB8 text \"40Gp\"\nC8 text \"CNSHA\"\nD8 text \"NZWLG\"\n"
            "A9 number 320.0\nB9 text \"40Hc\"\nC9 text \"CNSHA\"\nD9 text \"NZWLG\"\n");
  // Rows 4 and 5 have no validity text: the empty start, no expiry.
  ASSERT_EQ(out.lines.size(), 9U);
  EXPECT_EQ(out.lines[0].startDate().kind(), CellKind::Text);
  EXPECT_EQ(out.lines[0].startDate(), t(""));
  EXPECT_EQ(out.lines[0].expiryDate().kind(), CellKind::Empty);
  EXPECT_EQ(out.lines[6].startDate(), t("01-03-2024"));
  EXPECT_EQ(out.lines[8].expiryDate(), t("31-03-2024"));
  EXPECT_EQ(books.filled.find(8, 19)->value, t("01-03-2024"));
  EXPECT_EQ(books.filled.find(10, 20)->value, t("31-03-2024"));
  EXPECT_EQ(books.filled.rows(), 10U);
  // The merged origin of B4:B6 is where rows 5 and 6 took their origin from.
  EXPECT_EQ(out.lines[3].sourceRow(), 4U);
  EXPECT_EQ(out.lines[3].sourceOrigin(), out.lines[0].sourceOrigin());
}

TEST(ConvertOocl, AValidityColumnOutsideTheSheetFails) {
  // Columns A to D only: the validity in column I lies outside the sheet.
  const std::vector<Cell> narrow = {
      {"B3", t("Origin")}, {"B4", t("Shanghai")}, {"C4", t("Adl")}, {"D4", n(1)}, {"B17", t("Remarks")}};
  EXPECT_THROW(convertOocl(sheetOf(narrow), ports(), [] { return std::vector<MergedRange>{}; }), SheetError);
}

}  // namespace
}  // namespace ratedesk
