// Golden cases: one folder each under tests/xls/golden/, holding input.xls
// (made by xlwt or LibreOffice, or record by record for Excel 2.x to 4.0
// worksheets; see fixtures/) and check.txt, the cells the generator put
// in, in the golden text form.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/workbook.h"
#include "sheets/xls/biff_records.h"
#include "sheets/xls/compound_file.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace record = biff::record;

// The records each case exists for: if a generator stopped writing them, the
// case would no longer test what its name says.
const std::map<std::string, std::vector<std::uint16_t>> kRecordsOfCase = {
    {"booleans_and_errors", {record::kBoolErr, record::kLabelSst, record::kRk}},
    {"rk_numbers", {record::kRk, record::kMulRk, record::kNumber}},
    {"rich_text_and_unicode", {record::kSst, record::kLabelSst}},
    {"date_1904", {record::kDateMode}},
    {"formatted_blanks", {record::kBlank, record::kMulBlank, record::kLabelSst}},
    {"hidden_first_sheet", {record::kBoundSheet}},
    {"formula_results", {record::kFormula, record::kString, record::kContinue}},
    {"long_strings", {record::kSst, record::kContinue}},
    {"numbers_and_mulrk", {record::kMulRk, record::kRk, record::kNumber}},
    {"sheet_with_chart", {record::kBof}},
    {"biff2_worksheet",
     {record::kBofBiff2, record::kCodePage, record::kDateMode, record::kIntegerBiff2, record::kNumberBiff2,
      record::kLabelBiff2, record::kBoolErrBiff2, record::kFormula, record::kStringBiff2, record::kBlankBiff2}},
    {"biff3_worksheet",
     {record::kBofBiff3, record::kCodePage, record::kDateMode, record::kNumber, record::kRk, record::kLabel,
      record::kBoolErr, record::kFormulaBiff3, record::kString, record::kBlank}},
    {"biff4_worksheet",
     {record::kBofBiff4, record::kCodePage, record::kDateMode, record::kNumber, record::kRk, record::kLabel,
      record::kBoolErr, record::kFormulaBiff4, record::kString, record::kBlank}},
};

// The ids of the records in a workbook stream. Writers pad a compound file's
// stream after the last EOF, and the padding holds no records; an Excel 2.x
// to 4.0 worksheet ends at its (only) EOF, and 0 is an id there (DIMENSIONS).
std::set<std::uint16_t> recordsOf(const ByteSource& stream, bool oneSheet) {
  biff::RecordReader records(stream);
  std::set<std::uint16_t> types;
  biff::Record r;
  while ((oneSheet || records.peekType().value_or(0) != 0) && records.next(r)) {
    types.insert(r.type);
    if (oneSheet && r.type == record::kEof) break;
  }
  return types;
}

// The records of the file's workbook stream: the whole file for an Excel 2.x
// to 4.0 worksheet.
std::set<std::uint16_t> recordsIn(const std::string& path) {
  const FileSource file(path);
  if (detectFormat(path) == WorkbookFormat::XlsStream) return recordsOf(file, true);
  const CompoundFile compound(file);
  return recordsOf(compound.openStream({"Workbook", "Book"}), false);
}

TEST(XlsGolden, EveryCaseReadsAsItsGeneratorWroteIt) {
  const std::vector<test::GoldenCase> cases = test::goldenCases("tests/xls/golden");
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(name);
    const std::string input = folder + "/input.xls";
    EXPECT_EQ(test::describe(openFirstSheet(input)), test::readFile(folder + "/check.txt"));
    const auto wanted = kRecordsOfCase.find(name);
    ASSERT_NE(wanted, kRecordsOfCase.end()) << "say which records the case is for";
    const std::set<std::uint16_t> present = recordsIn(input);
    for (const std::uint16_t type : wanted->second) {
      EXPECT_TRUE(present.count(type) != 0) << "the input holds no " << biff::recordName(type) << " record";
    }
  }
}

TEST(XlsGolden, SmallWorkbooksLiveInTheMiniStream) {
  // LibreOffice keeps a workbook stream under 4096 bytes in 64-byte mini
  // sectors; xlwt pads its streams to 4096 bytes, into regular sectors.
  const std::string small = test::sourcePath("tests/xls/golden/numbers_and_mulrk/input.xls");
  const FileSource file(small);
  EXPECT_LT(CompoundFile(file).openStream({"Workbook"}).size(), 4096U);
}

}  // namespace
}  // namespace ratedesk
