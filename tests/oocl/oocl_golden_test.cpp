// Golden conversions: each folder under golden/ holds an OOCL rate sheet made
// by make_fixtures.py (real merged cells in "SB Rates"), the desk's dialogs
// and the job summary or failure (check.txt) and, for a conversion, the
// expected cells of both outputs (check_filled.txt, check_cubic.txt).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/oocl.h"
#include "carriers/port_table.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

class OoclGolden : public ::testing::TestWithParam<test::GoldenCase> {};

TEST_P(OoclGolden, JobAndConversion) {
  const auto& [name, folder] = GetParam();
  test::ScratchDir dir;
  const std::string input = dir.file(name + ".xlsx");
  fs::copy_file(folder + "/input.xlsx", input);
  ScopedPortTablePath portCodes(test::sourcePath("tests/oocl/port_codes.xlsx"));

  ScriptedDesk desk({input});
  std::string result;
  {
    ScopedDesk installed(desk);
    try {
      const ConversionSummary s = Excel_OOCL();
      for (const std::string& line : desk.eventLines()) result += line + "\n";
      result += "summary " + s.fileName + " " + std::to_string(s.lines) + " " + std::to_string(s.polMismatches) + " " +
                std::to_string(s.podMismatches) + "\n";
    } catch (const Failure& e) {
      for (const std::string& line : desk.eventLines()) result += line + "\n";
      result += "failure " + test::failureName(e) + "\n";
    }
  }
  EXPECT_EQ(result, test::readFile(folder + "/check.txt"));

  const std::string filledPath = dir.file(name + "_Filled.xlsx");
  const std::string cubicPath = dir.file(name + "_CubicValues.xlsx");
  if (!fs::exists(folder + "/check_filled.txt")) {
    EXPECT_FALSE(fs::exists(filledPath)) << "a failed job wrote its Filled workbook";
    EXPECT_FALSE(fs::exists(cubicPath)) << "a failed job wrote its CubicValues workbook";
    return;
  }
  // The cells with their fills, from the same real files.
  const OoclConversion out = convertOocl(openFirstSheet(input), loadPortTable(PortNames::Oocl),
                                         [&] { return mergedRanges(input, "SB Rates"); });
  const RateBooks books = out.books();
  EXPECT_EQ(test::describe(books.filled), test::readFile(folder + "/check_filled.txt"));
  EXPECT_EQ(test::describe(books.cubicValues), test::readFile(folder + "/check_cubic.txt"));
  // What the job saved reads back as those cells.
  EXPECT_EQ(test::describeSavedBook(filledPath), test::describeAsRead(books.filled));
  EXPECT_EQ(test::describeSavedBook(cubicPath), test::describeAsRead(books.cubicValues));
}

INSTANTIATE_TEST_SUITE_P(Cases, OoclGolden, ::testing::ValuesIn(test::goldenCases("tests/oocl/golden")),
                         test::goldenCaseName);

}  // namespace
}  // namespace ratedesk
