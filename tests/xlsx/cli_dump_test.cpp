// ratedesk-cli dump on .xlsx: the built program on golden files, its JSON
// compared whole, and a failing file reported with its reason.
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::CliRun;

// Standard output is compared byte for byte with cli_dump.json, so a change in spacing, key order
// or the final newline fails the test as a wrong value does.
TEST(XlsxCliDump, PrintsTheFirstWorksheetAsJson) {
  const CliRun run = test::runCli({"dump", test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, test::readFile(test::sourcePath("tests/xlsx/cli_dump.json")));
}

// A cell prints as [row, column, kind, value], both indexes from zero. In the second row 43 and 42
// are numeric codes, while #SPILL! has none and prints as a quoted string.
TEST(XlsxCliDump, ErrorsWithoutACodeShowTheirText) {
  const CliRun run = test::runCli({"dump", test::sourcePath("tests/xlsx/golden/newer_errors/input.xlsx")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"date1904\":false,\"rows\":2,\"cols\":7,\"cells\":[[0,0,\"error\",\"#SPILL!\"],"
            "[0,1,\"error\",\"#CALC!\"],[0,2,\"error\",\"#FIELD!\"],[0,3,\"error\",\"#BLOCKED!\"],"
            "[0,4,\"error\",\"#CONNECT!\"],[0,5,\"error\",\"#UNKNOWN!\"],[0,6,\"error\",\"#BUSY!\"],"
            "[1,0,\"error\",43],[1,1,\"error\",\"#SPILL!\"],[1,2,\"error\",42]]}\n");
  EXPECT_EQ(run.err, "");
}

TEST(XlsxCliDump, ReportsABrokenWorkbook) {
  const CliRun run = test::runCli({"dump", test::sourcePath("tests/xlsx/golden/crc_mismatch/input.xlsx")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // Only the word CRC is looked for, so the rest of the message may be reworded freely.
  EXPECT_NE(run.err.find("CRC"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ratedesk
