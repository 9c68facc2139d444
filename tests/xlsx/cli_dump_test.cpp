// ratedesk-cli dump on .xlsx: the built program on golden files, its JSON
// compared whole, and a failing file reported with its reason.
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::CliRun;

TEST(XlsxCliDump, PrintsTheFirstWorksheetAsJson) {
  const CliRun run = test::runCli({"dump", test::sourcePath("tests/xlsx/golden/cell_kinds/input.xlsx")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, test::readFile(test::sourcePath("tests/xlsx/cli_dump.json")));
}

TEST(XlsxCliDump, ReportsABrokenWorkbook) {
  const CliRun run = test::runCli({"dump", test::sourcePath("tests/xlsx/golden/crc_mismatch/input.xlsx")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("CRC"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ratedesk
