#include <fstream>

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
  EXPECT_EQ(sheet.at(2, 1), Value::number(1));
  EXPECT_EQ(sheet.at(2, 1).kind(), CellKind::Boolean);
  EXPECT_TRUE(sheet.at(1, 2).isEmpty());  // a short row reads as empty cells
  EXPECT_EQ(sheet.at(4, 2).kind(), CellKind::Text);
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
  EXPECT_EQ(sheet.cellCount(), 4u);
  EXPECT_EQ(sheet.at(0, 1).text(), "shared");
  EXPECT_EQ(sheet.at(3, 3).number(), 9);
  EXPECT_EQ(sheet.at(1, 0).kind(), CellKind::Error);
  std::vector<std::pair<std::size_t, std::size_t>> order;
  sheet.forEachCell([&](std::size_t r, std::size_t c, const CellView&) { order.emplace_back(r, c); });
  EXPECT_EQ(order, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 0}, {0, 1}, {1, 0}, {3, 3}}));
}

TEST(Sheet, EmptySheetAndLimits) {
  const Sheet empty = SheetBuilder().finish();
  EXPECT_EQ(empty.rows(), 0u);
  EXPECT_EQ(empty.cols(), 0u);
  EXPECT_THROW(empty.at(0, 0), SheetError);
  SheetBuilder b;
  EXPECT_THROW(b.setNumber(SheetBuilder::kMaxRows, 0, 1), OpenError);
  EXPECT_THROW(b.setPooledText(0, 0, 3), OpenError);
}

TEST(Workbook, FormatByContentNotName) {
  test::ScratchDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
    return dir.file(name);
  };
  EXPECT_EQ(detectFormat(write("book.xls", std::string("PK\x03\x04rest", 8))), WorkbookFormat::Xlsx);
  EXPECT_EQ(detectFormat(write("book.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))),
            WorkbookFormat::Xls);
  EXPECT_THROW(detectFormat(write("notes.xls", "Origin,Dest\n")), OpenError);
  EXPECT_THROW(detectFormat(write("empty.xlsx", "")), OpenError);
  EXPECT_THROW(detectFormat(""), OpenError);
  EXPECT_THROW(detectFormat(dir.file("missing.xls")), OpenError);
  EXPECT_THROW(detectFormat(dir.path().generic_string()), OpenError);
  EXPECT_THROW(openFirstSheet(""), OpenError);
  EXPECT_THROW(mergedRanges(dir.file("book.xlsx"), "SB Rates"), OpenError);  // .xls content has none
}

}  // namespace
}  // namespace ratedesk
