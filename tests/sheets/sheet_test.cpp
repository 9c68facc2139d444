/*
 * Checks how cells put into a SheetBuilder read back from the Sheet, and how workbook files are
 * recognised and read. Cells go in by row and column counted from 0, and finish(), called on an
 * rvalue, ends the building and gives the Sheet that the checks read. The workbook tests write
 * small files into a scratch folder or take inputs from the source tree, then compare the free
 * functions with one Workbook opened on the same path.
 */
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/sheet.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

TEST(Sheet, CountsReachTheLastValue) {
  SheetBuilder b;
  b.setNumber(0, 0, 1);
  b.setText(4, 2, "");  // the empty text is a value and extends the sheet
  b.setBoolean(2, 1, true);
  const Sheet sheet = std::move(b).finish();
  EXPECT_EQ(sheet.rows(), 5u);
  EXPECT_EQ(sheet.cols(), 3u);
  // Equality takes true as the number 1, so the kind needs a check of its own.
  EXPECT_EQ(sheet.at(2, 1), Value::number(1));
  EXPECT_EQ(sheet.at(2, 1).kind(), CellKind::Boolean);
  EXPECT_TRUE(sheet.at(1, 2).isEmpty());  // a short row reads as empty cells
  EXPECT_EQ(sheet.at(4, 2).kind(), CellKind::Text);
  // With 5 rows and 3 columns the last cell is (4, 2); beyond it a read throws instead of giving
  // an empty cell.
  EXPECT_THROW(sheet.at(5, 0), SheetError);
  EXPECT_THROW(sheet.at(0, 3), SheetError);
}

TEST(Sheet, OutOfOrderAndRepeatedCells) {
  SheetBuilder b;
  const auto shared = b.addString("shared");
  b.setNumber(3, 3, 1);
  b.setPooledText(0, 1, shared);
  b.setNumber(0, 0, 2);
  b.setNumber(3, 3, 9);  // a later value for the same cell wins
  b.setError(1, 0, 42);
  const Sheet sheet = std::move(b).finish();
  // Five cells were set, but (3, 3) twice, so four remain.
  EXPECT_EQ(sheet.cellCount(), 4u);
  EXPECT_EQ(sheet.at(0, 1).text(), "shared");
  EXPECT_EQ(sheet.at(3, 3).number(), 9);
  EXPECT_EQ(sheet.at(1, 0).kind(), CellKind::Error);
  std::vector<std::pair<std::size_t, std::size_t>> order;
  sheet.forEachCell([&](std::size_t r, std::size_t c, const CellView&) { order.emplace_back(r, c); });
  // Row by row, then by column, whatever order the cells came in; the empty positions of the 4 by
  // 4 area are not visited.
  EXPECT_EQ(order, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {0, 1}, {1, 0}, {3, 3}}));
}

TEST(Sheet, AnErrorWithoutACodeKeepsItsTextAndItsCell) {
  SheetBuilder b;
  b.setUncodedError(11, 10, "#SPILL!");
  b.setError(0, 0, 43);
  b.setUncodedError(0, 1, "#CALC!");
  b.setNumber(0, 1, 5);  // a later value replaces it
  EXPECT_THROW(b.setUncodedError(0, 2, ""), OpenError);
  const Sheet sheet = std::move(b).finish();
  const CellView view = sheet.view(11, 10);
  EXPECT_EQ(view.kind, CellKind::Error);
  EXPECT_EQ(view.text, "#SPILL!");
  // There is no code to give, so the number is NaN, which compares equal to no real code.
  EXPECT_TRUE(std::isnan(view.number));
  const Value spill = sheet.at(11, 10);
  EXPECT_EQ(spill.errorText(), "#SPILL!");
  try {
    spill.number();
    ADD_FAILURE() << "an error without a code gave a number";
  } catch (const SheetError& e) {
    // Row 11 and column 10 count from 0, so the message names row 12 and the eleventh letter, K.
    EXPECT_NE(std::string(e.what()).find("cell K12 holds the error value #SPILL!"), std::string::npos) << e.what();
  }
  EXPECT_EQ(sheet.view(0, 0).text, "");  // an error with a code: its code alone
  EXPECT_EQ(sheet.at(0, 0).number(), 43);
  EXPECT_EQ(sheet.at(0, 1), Value::number(5));
}

// A room of 24 MB, taken in ahead of the cells by a second thread; more
// cells come than it holds, so that it moves, and a second room is reserved
// once cells are in it.
TEST(Sheet, CellsAddedIntoARoomTakenInAheadOfThem) {
  // At 30 cells a row, the smaller room is full after 20000 rows, before the second reserve at row
  // 35000; the larger one still has space then, with 1050000 cells in it.
  for (const std::size_t room : {std::size_t{1'500'000}, std::size_t{600'000}}) {
    SheetBuilder b;
    b.reserveCells(room);
    constexpr std::uint32_t kCols = 30;
    constexpr std::uint32_t kRows = 70'000;  // 2.1 million cells
    for (std::uint32_t row = 0; row < kRows; ++row) {
      if (row == kRows / 2) b.reserveCells(2'500'000);
      // The column stays below 100, so each cell gets a number of its own and a misplaced one
      // shows: (12345, 29) holds 1234529.
      for (std::uint32_t col = 0; col < kCols; ++col) b.setNumber(row, col, row * 100.0 + col);
    }
    b.setText(kRows, 0, "last");
    const Sheet sheet = std::move(b).finish();
    ASSERT_EQ(sheet.cellCount(), std::size_t{kRows} * kCols + 1);
    ASSERT_EQ(sheet.rows(), kRows + 1u);
    std::size_t checked = 0;
    sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& v) {
      if (row < kRows && v.number == row * 100.0 + col) ++checked;
    });
    EXPECT_EQ(checked, std::size_t{kRows} * kCols);
    EXPECT_EQ(sheet.at(kRows, 0).text(), "last");
    EXPECT_EQ(sheet.at(12'345, 29).number(), 1'234'529.0);
  }
}

TEST(Sheet, EmptySheetAndLimits) {
  const Sheet empty = SheetBuilder().finish();
  EXPECT_EQ(empty.rows(), 0u);
  EXPECT_EQ(empty.cols(), 0u);
  EXPECT_THROW(empty.at(0, 0), SheetError);
  SheetBuilder b;
  // Rows count from 0, so kMaxRows itself is the first row refused.
  EXPECT_THROW(b.setNumber(SheetBuilder::kMaxRows, 0, 1), OpenError);
  // No string was added to this builder, so index 3 refers to nothing.
  EXPECT_THROW(b.setPooledText(0, 0, 3), OpenError);
}

TEST(Workbook, FormatByContentNotName) {
  test::ScratchDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is used.
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
  };
  EXPECT_EQ(detectFormat(write("book.xls", std::string("PK\x03\x04rest", 8))), WorkbookFormat::Xlsx);
  EXPECT_EQ(detectFormat(write("book.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))), WorkbookFormat::Xls);
  EXPECT_THROW(detectFormat(write("notes.xls", "Origin,Dest\n")), OpenError);
  EXPECT_THROW(detectFormat(write("empty.xlsx", "")), OpenError);
  EXPECT_THROW(detectFormat(""), OpenError);
  EXPECT_THROW(detectFormat(dir.file("missing.xls")), OpenError);
  EXPECT_THROW(detectFormat(dir.path().generic_string()), OpenError);
  EXPECT_THROW(openFirstSheet(""), OpenError);
  // Reads the file written above under an .xlsx name.
  EXPECT_THROW(mergedRanges(dir.file("book.xlsx"), "SB Rates"), OpenError);  // .xls content has none
}

// What a read gives, or the reason it fails with.
template <class Read>
std::string outcomeOf(Read&& read) {
  try {
    return read();
  } catch (const OpenError& e) {
    // The message is part of the outcome, so two reads agree only if they fail for the same
    // reason; other exceptions pass through and fail the test.
    return std::string("fails: ") + e.what();
  }
}

std::string describe(const std::vector<MergedRange>& ranges) {
  std::string out;
  for (const MergedRange& range : ranges) out += range.topLeft + ":" + range.bottomRight + "\n";
  return out;
}

TEST(Workbook, OneOpenGivesWhatTheSeparateReadsGive) {
  // The first sheet, then a named sheet's merged ranges, as the OOCL job asks for them.
  for (const char* name :
       {"tests/oocl/golden/origin_ranges/input.xlsx", "tests/oocl/golden/sb_rates_second_sheet/input.xlsx",
        "tests/oocl/golden/no_sb_rates_sheet/input.xlsx", "tests/oocl/legacy.xls",
        "tests/hyundai/golden/main/input.xls"}) {
    const std::string path = test::sourcePath(name);
    SCOPED_TRACE(path);
    const Workbook workbook(path);
    EXPECT_EQ(test::describe(workbook.firstSheet()), test::describe(openFirstSheet(path)));
    const std::string ranges = outcomeOf([&] { return describe(workbook.mergedRanges("SB Rates")); });
    EXPECT_EQ(ranges, outcomeOf([&] { return describe(mergedRanges(path, "SB Rates")); }));
    // An empty list of ranges would give an empty text, so each file must yield a range or a
    // failure.
    EXPECT_NE(ranges, "");
  }
  for (const std::string& path :
       {std::string(), test::sourcePath("tests/oocl/missing.xlsx"), test::sourcePath("tests/oocl/make_fixtures.py")}) {
    SCOPED_TRACE(path);
    // The Workbook is made inside the lambda, so a throw from its constructor counts as the
    // outcome too.
    EXPECT_EQ(outcomeOf([&] { return test::describe(Workbook(path).firstSheet()); }),
              outcomeOf([&] { return test::describe(openFirstSheet(path)); }));
  }
}

}  // namespace
}  // namespace ratedesk
