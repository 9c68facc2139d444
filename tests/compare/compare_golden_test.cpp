// The golden cases: each folder under golden/ holds an old and a new issue
// of a Hyundai sheet in .xlsx and .xls and check.txt, the differences in
// order and the two "_updated" workbooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/rate_difference.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Lays out one comparison exactly as check.txt does, since the two are compared as whole strings:
// a change of wording, order or line breaks here means changing every check.txt. Both workbooks
// are opened afresh on each call, so one comparison cannot affect the next.
std::string comparisonText(const std::string& oldPath, const std::string& newPath, LineComparison compare) {
  const RateDifferences found = findRateDifferences(openFirstSheet(oldPath), openFirstSheet(newPath), compare);
  std::string out = "[Differences]\n";
  found.differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    out += std::to_string(number) + ": Origin " + test::describe(d.origin) + "; Destination " +
           test::describe(d.destination) + "; Cubic_Value " + test::describe(d.container) + "; Old_Rate " +
           test::describe(d.oldRate) + "; New_Rate " + test::describe(d.newRate) + "\n";
    return true;
  });
  return out + "[Filled_updated]\n" + test::describe(found.filledUpdated) + "[CubicValues_updated]\n" +
         test::describe(found.cubicValuesUpdated);
}

void checkGolden(const std::string& extension) {
  const std::vector<test::GoldenCase> cases = test::goldenCases("tests/compare/golden");
  // Without this check, a wrong folder would leave the loop with nothing to do and the test would
  // pass.
  ASSERT_FALSE(cases.empty());
  for (const auto& [name, folder] : cases) {
    SCOPED_TRACE(folder + " (" + extension + ")");
    const std::string expected = test::readFile(folder + "/check.txt");
    ASSERT_FALSE(expected.empty());
    const std::string oldPath = folder + "/old." + extension;
    const std::string newPath = folder + "/new." + extension;
    // A Failure is recorded against its own case and the loop goes on to the next folder. The one
    // check.txt must hold for both file formats and both ways of comparing, four results in all.
    try {
      EXPECT_EQ(comparisonText(oldPath, newPath, compareRateLines), expected);
      EXPECT_EQ(comparisonText(oldPath, newPath, compareRateLinesPairwise), expected);
    } catch (const Failure& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

TEST(CompareGolden, Xlsx) { checkGolden("xlsx"); }
TEST(CompareGolden, Xls) { checkGolden("xls"); }

}  // namespace
}  // namespace ratedesk
