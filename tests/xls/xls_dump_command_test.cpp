// ratedesk-cli dump on .xls files, run as a process.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sheets/value.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::CliRun;

CliRun dump(const test::ScratchDir&, const std::string& file) { return test::runCli({"dump", file}); }

// Compares the whole output, key order and final newline included. Date serials are expected as
// plain numbers with the 1904 flag beside them, and 42808.5 shows that the fraction of a day is
// kept. Cell positions count from 0, so four rows end at row 3.
TEST(XlsDumpCommand, PrintsTheFirstWorksheet) {
  test::ScratchDir dir;
  const CliRun run = dump(dir, test::sourcePath("tests/xls/golden/date_1904/input.xls"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"date1904\":true,\"rows\":4,\"cols\":1,\"cells\":[[0,0,\"number\",42369.0],[1,0,\"number\",43831.0],"
            "[2,0,\"number\",1.0],[3,0,\"number\",42808.5]]}\n");
  EXPECT_EQ(run.err, "");
}

// The golden text form of a dump's cells, to set beside expected.txt.
std::string goldenFormOf(const std::string& dumped) {
  const auto json = nlohmann::json::parse(dumped);
  std::string out = "rows " + std::to_string(json.at("rows").get<int>()) + " cols " +
                    std::to_string(json.at("cols").get<int>()) + " date1904 " +
                    (json.at("date1904").get<bool>() ? "1" : "0") + "\n";
  for (const auto& cell : json.at("cells")) {
    const std::string kind = cell.at(2);
    const auto& v = cell.at(3);
    // Each cell is an array of row, column, kind and value. Any kind other than text, number or
    // boolean is taken as an error: a string value is one without a code, a number is the code
    // itself.
    const Value value = kind == "text"      ? Value::text(v.get<std::string>())
                        : kind == "number"  ? Value::number(v.get<double>())
                        : kind == "boolean" ? Value::boolean(v.get<int>() != 0)
                        : v.is_string()     ? Value::uncodedError(v.get<std::string>())
                                            : Value::error(v.get<int>());
    // The dump counts rows and columns from 0, while cellRef is given them from 1, so cell [0,0]
    // is passed as 1, 1.
    out += test::cellRef(cell.at(0).get<std::size_t>() + 1, cell.at(1).get<std::size_t>() + 1) + " " +
           test::describe(value) + "\n";
  }
  return out;
}

TEST(XlsDumpCommand, PrintsExcel2To4Worksheets) {
  for (const std::string name : {"biff2_worksheet", "biff3_worksheet", "biff4_worksheet"}) {
    SCOPED_TRACE(name);
    const std::string folder = test::sourcePath("tests/xls/golden/" + name);
    const CliRun run = test::runCli({"dump", folder + "/input.xls"});
    // Stops the test on failure, since the output of a failed run would not parse as JSON below.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(goldenFormOf(run.out), test::readFile(folder + "/expected.txt"));
  }
}

TEST(XlsDumpCommand, ACutOffFileFailsWithTheReason) {
  test::ScratchDir dir;
  const std::string whole = test::readFile(test::sourcePath("tests/xls/golden/booleans_and_errors/input.xls"));
  const std::string cut = dir.file("cut.xls");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // command opens the file. Binary mode keeps them unchanged on every platform.
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 3000);
  const CliRun run = dump(dir, cut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // rfind with position 0 tests for a prefix, so the reason may go on after "cut off" without
  // failing the test.
  EXPECT_EQ(run.err.rfind("ratedesk-cli: cannot read \"" + cut + "\": the file is cut off", 0), 0U) << run.err;
}

TEST(XlsDumpCommand, RefusedExcel4WorksheetsFailWithTheReason) {
  test::ScratchDir dir;
  const std::string whole = test::readFile(test::sourcePath("tests/xls/golden/biff4_worksheet/input.xls"));
  const std::string cut = dir.file("cut.xls");
  // The EOF record is only an id and a zero length, two bytes each, so dropping 4 bytes removes it
  // and leaves the records before it whole.
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 4);  // its EOF record
  const CliRun run = dump(dir, cut);
  EXPECT_EQ(run.exitCode, 1);
  // Nothing may be printed, even though the cells ahead of the cut are all present: a refused file
  // gives no partial dump.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ratedesk-cli: cannot read \"" + cut + "\": the worksheet is cut off: it ends without its EOF record\n");
}

}  // namespace
}  // namespace ratedesk
