#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/sheet.h"
#include "sheets/workbook.h"
#include "sheets/writing/report_book.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// A sheet of many rows, its XML written into the compressor in many chunks
// while helper threads compress them: every cell reads back as it was set,
// and the same book gives the same bytes.
TEST(ReportBook, ALargeSheetReadsBackCellForCell) {
  ReportBook book;
  ReportSheet& lines = book.addSheet("Lines", ReportSheet::HeaderRow::KeptInViewWithFilter);
  book.addSheet("Summary", ReportSheet::HeaderRow::Plain).set(1, 1, Value::text("after"));
  std::map<std::pair<std::size_t, std::size_t>, Value> readBack;  // by (row, col) from 0
  const auto set = [&](std::size_t row, std::size_t col, const Value& value, ReportFill fill, const Value& read) {
    lines.set(row, col, value, fill);
    if (!read.isEmpty()) readBack[{row - 1, col - 1}] = read;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  for (std::size_t r = 1; r <= 20000; ++r) {
    const auto fill = static_cast<ReportFill>(r % 3);
    const std::string text = "CN & <" + std::to_string(r % 700) + "> _x0041_";
    set(r, 1, Value::text(text), fill, Value::text(text));
    set(r, 2, Value::number(static_cast<double>(r) / 8), fill, Value::number(static_cast<double>(r) / 8));
    if (r % 5 == 0) set(r, 3, Value::text(""), fill, Value());  // a styled blank when filled
    if (r % 7 == 0) set(r, 4, Value::number(-0.0), ReportFill::None, Value::number(0));
    if (r % 11 == 0) set(r, 5, Value::number(infinity), fill, Value::error(error_code::kNum));
    if (r % 13 == 0) set(r, 6, Value::boolean(r % 2 == 0), fill, Value::boolean(r % 2 == 0));
    if (r % 17 == 0) set(r, 6, Value::error(error_code::kNA), fill, Value::error(error_code::kNA));
    if (r % 19 == 0) set(r, 7, Value::uncodedError("#SPILL!"), fill, Value::uncodedError("#SPILL!"));
  }
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::string cells;
  for (const auto& [at, value] : readBack) {
    rows = std::max(rows, at.first + 1);
    cols = std::max(cols, at.second + 1);
    cells += cellName(at.first, at.second) + " " + test::describe(value) + "\n";
  }

  test::ScratchDir dir;
  book.save(dir.file("report.xlsx"));
  EXPECT_EQ(test::describeSavedBook(dir.file("report.xlsx")),
            "rows " + std::to_string(rows) + " cols " + std::to_string(cols) + " date1904 0\n" + cells);
  EXPECT_EQ(test::readFile(dir.file("report.xlsx")), book.package());
}

// A save that cannot be written leaves nothing, also when helper threads
// were compressing its chunks.
TEST(ReportBook, AFailedSaveLeavesNothing) {
  ReportBook book;
  ReportSheet& lines = book.addSheet("Lines", ReportSheet::HeaderRow::Plain);
  for (std::size_t r = 1; r <= 20000; ++r) lines.set(r, 1, Value::text("line " + std::to_string(r)));
  test::ScratchDir dir;
  EXPECT_THROW(book.save(dir.file("no such folder/report.xlsx")), SaveError);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace ratedesk
