// The golden cases: each folder under golden/ holds an old and a new issue
// of a Hyundai sheet in .xlsx and .xls and expected.txt, the differences in
// order and the two "_updated" workbooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "carriers/hyundai_sheet_reader.h"
#include "compare/rate_comparison.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

std::string comparisonText(const std::string& oldPath, const std::string& newPath, bool pairwise) {
  HyundaiConversion oldIssue = readHyundaiSheet(openFirstSheet(oldPath), OriginCodes::AsRead);
  const HyundaiConversion newIssue = readHyundaiSheet(openFirstSheet(newPath), OriginCodes::AsRead);
  const auto oldLines = rateLinesOf(oldIssue.filled, oldIssue.cubicValues, 3 * oldIssue.routes);
  const auto newLines = rateLinesOf(newIssue.filled, newIssue.cubicValues, 3 * newIssue.routes);
  const RateChanges changes =
      pairwise ? compareRateLinesPairwise(oldLines, newLines) : compareRateLines(oldLines, newLines);
  applyRateChanges(changes, oldIssue.filled, oldIssue.cubicValues);

  std::string out = "[Differences]\n";
  for (std::size_t i = 0; i < changes.differences.size(); ++i) {
    const Difference& d = changes.differences[i];
    out += std::to_string(i + 1) + ": Origin " + test::describe(d.origin) + "; Destination " +
           test::describe(d.destination) + "; Cubic_Value " + test::describe(d.container) + "; Old_Rate " +
           test::describe(d.oldRate) + "; New_Rate " + test::describe(d.newRate) + "\n";
  }
  return out + "[Filled_updated]\n" + test::describe(oldIssue.filled) + "[CubicValues_updated]\n" +
         test::describe(oldIssue.cubicValues);
}

void checkGolden(const std::string& extension) {
  const std::vector<test::GoldenCase> cases = test::goldenCases("tests/compare/golden");
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(folder + " (" + extension + ")");
    const std::string expected = test::readFile(folder + "/expected.txt");
    ASSERT_FALSE(expected.empty());
    const std::string oldPath = folder + "/old." + extension;
    const std::string newPath = folder + "/new." + extension;
    try {
      EXPECT_EQ(comparisonText(oldPath, newPath, false), expected);
      EXPECT_EQ(comparisonText(oldPath, newPath, true), expected);
    } catch (const Failure& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(CompareGolden, Xlsx) { checkGolden("xlsx"); }
TEST(CompareGolden, Xls) { checkGolden("xls"); }

}  // namespace
}  // namespace ratedesk
