// Golden cases: one folder each under tests/xls/golden/, holding input.xls
// (made by xlwt or LibreOffice, see fixtures/) and expected.txt, the cells
// the generator put in, in the golden text form.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/xls/biff_records.h"
#include "sheets/xls/compound_file.h"
#include "sheets/workbook.h"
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
};

std::set<std::uint16_t> recordsIn(const std::string& path) {
  const FileSource file(path);
  const CompoundFile compound(file);
  const CompoundStream stream = compound.openStream({"Workbook", "Book"});
  biff::RecordReader records(stream);
  std::set<std::uint16_t> types;
  biff::Record r;
  // Writers pad the stream after the last EOF; the padding holds no records.
  while (records.peekType().value_or(0) != 0 && records.next(r)) types.insert(r.type);
  return types;
}

TEST(XlsGolden, EveryCaseReadsAsItsGeneratorWroteIt) {
  const std::vector<test::GoldenCase> cases = test::goldenCases("tests/xls/golden");
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(name);
    const std::string input = folder + "/input.xls";
    EXPECT_EQ(test::describe(openFirstSheet(input)), test::readFile(folder + "/expected.txt"));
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
