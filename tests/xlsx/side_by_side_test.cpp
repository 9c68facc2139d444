// Rows read side by side: XlsxScan::SideBySide splits every window of rows
// into stretches, on these small sheets at nearly every "<row", read on
// several threads and added in order. It must give what the scanner's
// callbacks give (and the serial fast path), also where a stretch starts at
// a "<row" that is no row, at a row without r, or at a row the callbacks
// refuse, and when the sheet outgrows its budget in a later stretch.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/sheet_budget.h"
#include "sheets/xlsx/xlsx_package.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "sheets/xlsx/xlsx_worksheet.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/fuzz/support/stored_zip.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

struct Outcome {
  std::optional<Sheet> sheet;
  std::string failure;
};

Outcome read(const std::string& worksheet, XlsxScan scan) {
  Outcome outcome;
  try {
    outcome.sheet = readXlsxFirstSheetFromBuffer(fuzz::xlsxPackage({{fuzz::kSheetPart, worksheet}}), scan);
  } catch (const OpenError& e) {
    outcome.failure = e.what();
  }
  return outcome;
}

std::string worksheet(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
         rows + "</sheetData></worksheet>";
}

// Rows first to last, each with a number, a shared string and an inline text.
std::string rows(int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) {
    const std::string r = std::to_string(row);
    out += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + ".5</v></c><c r=\"B" + r +
           "\" t=\"s\"><v>0</v></c><c r=\"C" + r + "\" t=\"inlineStr\"><is><t>route " + r + "</t></is></c></row>";
  }
  return out;
}

// A row that would land on A1 with 99: taken for a row, it shows.
constexpr const char* kFakeRow = "<row r=\"1\"><c r=\"A1\"><v>99</v></c></row>";

struct Case {
  const char* name;
  std::string rows;
  const char* failure;  // a part of the reason, or nullptr when the sheet reads
};

TEST(XlsxSideBySide, GivesTheCallbacksSheetAtEveryStretchBoundary) {
  const std::string fake(kFakeRow);
  const std::vector<Case> cases = {
      {"plain rows", rows(1, 40), nullptr},
      {"<row inside a comment", rows(1, 12) + "<!-- " + fake + fake + " -->" + rows(13, 30), nullptr},
      {"<row inside CDATA of an inline text",
       rows(1, 12) + "<row r=\"13\"><c r=\"A13\" t=\"inlineStr\"><is><t><![CDATA[</t></is></c></row>" + fake + fake +
           "]]></t></is></c></row>" + rows(14, 30),
       nullptr},
      {"<row inside a processing instruction", rows(1, 12) + "<?note " + fake + fake + "?>" + rows(13, 30), nullptr},
      {"rows without r from the start",
       "<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c></row><row/><row><c r=\"B9\"><v>4</v></c></row>"
       "<row><c><v>5</v></c></row>" +
           rows(12, 20) + "<row><c><v>6</v></c></row><row><c t=\"inlineStr\"><is><t>x</t></is></c></row>",
       nullptr},
      {"rows without r after a jump",
       rows(1, 5) + "<row r=\"400\"><c><v>1</v></c></row><row><c><v>2</v></c></row><row><c><v>3</v></c></row>" +
           "<row><c r=\"D402\"><v>4</v></c></row>" + rows(500, 510) + "<row><c><v>5</v></c></row>",
       nullptr},
      {"rows out of order and repeated", rows(20, 30) + rows(1, 10) + rows(5, 6), nullptr},
      {"an element the fast path leaves", rows(1, 12) + "<row r=\"13\"><x:c xmlns:x=\"urn:x\"/></row>" + rows(14, 30),
       nullptr},
      {"a bad shared-string index in a later stretch",
       rows(1, 24) + "<row r=\"25\"><c r=\"A25\" t=\"s\"><v>x</v></c></row>" + rows(26, 40),
       "cell A25 holds a shared-string index that does not parse: \"x\""},
      {"a bad row number in a later stretch", rows(1, 24) + "<row r=\"0\"><c><v>1</v></c></row>" + rows(26, 40),
       "row number \"0\" is not one from 1 to 1048576"},
      {"a bad cell reference in a later stretch",
       rows(1, 24) + "<row r=\"25\"><c r=\"A26\"><v>1</v></c><c r=\"XFE25\"><v>2</v></c></row>" + rows(26, 40),
       "cell reference \"XFE25\" is malformed or beyond XFD1048576"},
      {"malformed XML in a later stretch", rows(1, 24) + "<row r=\"25\"><c><v>1</v></row>" + rows(26, 40),
       "not well-formed XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string xml = worksheet(c.rows);
    const Outcome generic = read(xml, XlsxScan::Generic);
    if (c.failure == nullptr) {
      ASSERT_TRUE(generic.sheet.has_value()) << generic.failure;
    } else {
      EXPECT_NE(generic.failure.find(c.failure), std::string::npos) << generic.failure;
    }
    for (const XlsxScan scan : {XlsxScan::SideBySide, XlsxScan::Fast}) {
      const Outcome other = read(xml, scan);
      EXPECT_EQ(other.failure, generic.failure);
      ASSERT_EQ(other.sheet.has_value(), generic.sheet.has_value());
      if (generic.sheet) {
        EXPECT_TRUE(fuzz::identicalSheets(*other.sheet, *generic.sheet)) << "side by side:\n"
                                                                         << test::describe(*other.sheet) << "generic:\n"
                                                                         << test::describe(*generic.sheet);
      }
    }
  }
}

// The budget passed at the 150th of 300 cells: the cells before it are added
// in order, the failure is the callbacks' one, and the threads end cleanly.
TEST(XlsxSideBySide, FailsAtTheSameCellWhenTheBudgetRunsOutInALaterStretch) {
  std::string cells;
  for (int row = 1; row <= 30; ++row) {
    cells += "<row r=\"" + std::to_string(row) + "\">";
    for (int col = 0; col < 10; ++col) cells += "<c><v>" + std::to_string(row * 10 + col) + "</v></c>";
    cells += "</row>";
  }
  const std::string package = fuzz::xlsxPackage({{fuzz::kSheetPart, worksheet(cells)}});
  // A text charges 32 bytes, its characters and one more past 15, and its
  // cell 24; each cell after it 24.
  const auto reasonWith = [&](std::uint64_t cellsAllowed, XlsxScan scan) -> std::string {
    const auto nothingTaken = [] { return std::uint64_t{0}; };
    SheetBuilder builder(SheetBudget(0, nothingTaken, "of test XML"));
    const std::uint64_t text = SheetBudget::kFloor - 32 - 1 - 24 - 24 * cellsAllowed;
    builder.setText(40, 0, std::string(text, 'a'));
    try {
      readXlsxCells(XlsxPackage::openBuffer(package), fuzz::kSheetPart, 0, DateSystem::D1900, builder, scan);
    } catch (const OpenError& e) {
      return e.what();
    }
    return "read";
  };
  const std::string generic = reasonWith(149, XlsxScan::Generic);
  EXPECT_NE(generic.find("more cells and texts than its content accounts for"), std::string::npos) << generic;
  EXPECT_EQ(reasonWith(149, XlsxScan::SideBySide), generic);
  EXPECT_EQ(reasonWith(149, XlsxScan::Fast), generic);
  // With room for all 300 every path reads the sheet.
  for (const XlsxScan scan : {XlsxScan::Generic, XlsxScan::SideBySide, XlsxScan::Fast}) {
    EXPECT_EQ(reasonWith(300, scan), "read");
  }
}

}  // namespace
}  // namespace ratedesk
