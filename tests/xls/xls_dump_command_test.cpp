// ratedesk-cli dump on .xls files, run as a process.
#include <cstdlib>
#include <fstream>
#include <string>


#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::CliRun;

CliRun dump(const test::ScratchDir&, const std::string& file) { return test::runCli({"dump", file}); }

TEST(XlsDumpCommand, PrintsTheFirstWorksheet) {
  test::ScratchDir dir;
  const CliRun run = dump(dir, test::sourcePath("tests/xls/golden/date_1904/input.xls"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"date1904\":true,\"rows\":4,\"cols\":1,\"cells\":[[0,0,\"number\",42369.0],[1,0,\"number\",43831.0],"
            "[2,0,\"number\",1.0],[3,0,\"number\",42808.5]]}\n");
  EXPECT_EQ(run.err, "");
}

TEST(XlsDumpCommand, ACutOffFileFailsWithTheReason) {
  test::ScratchDir dir;
  const std::string whole = test::readFile(test::sourcePath("tests/xls/golden/booleans_and_errors/input.xls"));
  const std::string cut = dir.file("cut.xls");
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 3000);
  const CliRun run = dump(dir, cut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("ratedesk-cli: cannot read \"" + cut + "\": the file is cut off", 0), 0U) << run.err;
}

}  // namespace
}  // namespace ratedesk
