// The golden cases: each folder under golden/ holds input.xlsx and input.xls
// (the same cells) and check.txt: the line count, Filled and CubicValues
// cells, or, after a "failure" line, the reason the conversion fails with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// What converting the file gives, in the form of check.txt (the reason alone for a failure).
std::string conversionText(const std::string& input) {
  const Sheet sheet = openFirstSheet(input);  // a reader failure is no expected outcome
  try {
    const HyundaiConversion c = convertHyundai(sheet, OriginCodes::Mapped);
    const RateBooks books = c.books();
    return "lines " + std::to_string(c.recordedLineCount()) + "\n[Filled]\n" + test::describe(books.filled) +
           "[CubicValues]\n" + test::describe(books.cubicValues);
  } catch (const Failure& e) {
    return std::string(e.what()) + "\n";
  }
}

void checkGolden(const std::string& extension) {
  const std::vector<test::GoldenCase> cases = test::goldenCases("tests/hyundai/golden");
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(folder + "/input." + extension);
    const test::GoldenCheck check = test::goldenCheck(test::readFile(folder + "/check.txt"));
    const std::string expected = check.fails ? check.reason : check.result;
    ASSERT_FALSE(expected.empty());
    try {
      EXPECT_EQ(conversionText(folder + "/input." + extension), expected);
    } catch (const Failure& e) {
      ADD_FAILURE() << "the input cannot be read: " << e.what();
    }
  }
}

TEST(HyundaiGolden, Xlsx) { checkGolden("xlsx"); }
TEST(HyundaiGolden, Xls) { checkGolden("xls"); }

}  // namespace
}  // namespace ratedesk
