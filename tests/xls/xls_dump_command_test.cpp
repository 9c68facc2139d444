// ratedesk-cli dump on .xls files, run as a process.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sheets/value.h"
#include "sheets/xls/xls_reader.h"
#include "tests/support/test_support.h"
#include "tests/xls/xls_builder.h"

namespace ratedesk {
namespace {

using test::CliRun;

CliRun dump(const test::ScratchDir&, const std::string& file) { return test::runCli({"dump", file}); }

// The expected text is exact, so key order, the ".0" on whole numbers and the closing newline all
// count. Each cell is [row, column, kind, value] with positions from 0, and dates stay plain
// serial numbers beside the date1904 flag.
TEST(XlsDumpCommand, PrintsTheFirstWorksheet) {
  test::ScratchDir dir;
  const CliRun run = dump(dir, test::sourcePath("tests/xls/golden/date_1904/input.xls"));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"date1904\":true,\"rows\":4,\"cols\":1,\"cells\":[[0,0,\"number\",42369.0],[1,0,\"number\",43831.0],"
            "[2,0,\"number\",1.0],[3,0,\"number\",42808.5]]}\n");
  EXPECT_EQ(run.err, "");
}

// The golden text form of a dump's cells, to set beside check.txt.
std::string goldenFormOf(const std::string& dumped) {
  const auto json = nlohmann::json::parse(dumped);
  std::string out = "rows " + std::to_string(json.at("rows").get<int>()) + " cols " +
                    std::to_string(json.at("cols").get<int>()) + " date1904 " +
                    (json.at("date1904").get<bool>() ? "1" : "0") + "\n";
  for (const auto& cell : json.at("cells")) {
    const std::string kind = cell.at(2);
    const auto& v = cell.at(3);
    // The order of the tests matters: a string value means an error without a code only once text
    // has been ruled out. Booleans travel as 0 or 1, and errors with a code as integers.
    const Value value = kind == "text"      ? Value::text(v.get<std::string>())
                        : kind == "number"  ? Value::number(v.get<double>())
                        : kind == "boolean" ? Value::boolean(v.get<int>() != 0)
                        : v.is_string()     ? Value::uncodedError(v.get<std::string>())
                                            : Value::error(v.get<int>());
    // Dump positions count from 0 and cellRef from 1, so [1,0,...] becomes A2.
    out += test::cellRef(cell.at(0).get<std::size_t>() + 1, cell.at(1).get<std::size_t>() + 1) + " " +
           test::describe(value) + "\n";
  }
  return out;
}

// A sheet of many thousand cells, its JSON made in pieces (side by side
// where the machine allows): the dump is nlohmann's text of the sheet as
// read in this process, every kind of cell and number among it.
TEST(XlsDumpCommand, ALargeSheetPrintsAsNlohmannDumpsIt) {
  using test::Bytes;
  Bytes sst;
  const std::vector<std::u16string> texts = {u"Busan", u"20' \"GP\"", u"back\\slash\ttab", u"上海", u""};
  // An SST starts with two counts: references in total, left at 0 here, and then the distinct
  // strings, 5.
  test::putU32(sst, 0);
  test::putU32(sst, static_cast<std::uint32_t>(texts.size()));
  for (const std::u16string& text : texts) test::append(sst, test::unicodeString(text));
  Bytes cells;
  for (std::uint16_t row = 0; row < 9000; ++row) {
    for (std::uint16_t col = 0; col < 8; ++col) {
      Bytes d = test::cellStart(row, col);
      switch (col) {
        case 0:
        case 1:
          // Row 0 takes strings 0 and 1, row 4 takes strings 4 and 0. String 4 is empty, and its
          // cells still count towards the 72000 below.
          test::putU32(d, (row + col) % texts.size());
          test::append(cells, test::biffRecord(0x00FD, d));  // LABELSST
          break;
        case 2:
          // Runs from -40.0 through 0 at row 4000 to 49.99, so signs and short decimals both
          // occur.
          test::putF64(d, row / 100.0 - 40);
          test::append(cells, test::biffRecord(0x0203, d));
          break;
        case 3:
          test::putF64(d, row / 7.0);
          test::append(cells, test::biffRecord(0x0203, d));
          break;
        case 4:
          // Up to row 450 the half survives; from row 451 the value passes 2^52 and a double holds
          // only whole numbers.
          test::putF64(d, row * 1e13 + 0.5);
          test::append(cells, test::biffRecord(0x0203, d));
          break;
        case 5:
          test::putF64(d, row * 1e-7);
          test::append(cells, test::biffRecord(0x0203, d));
          break;
        case 6:
          // The value byte comes first, then the flag that tells a boolean (0) from an error code
          // (1).
          test::putU8(d, static_cast<std::uint8_t>(row % 2));
          test::putU8(d, 0);
          test::append(cells, test::biffRecord(0x0205, d));  // BOOLERR, a boolean
          break;
        default:
          test::putU8(d, 0x07);
          test::putU8(d, 1);
          test::append(cells, test::biffRecord(0x0205, d));  // BOOLERR, #DIV/0!
      }
    }
  }
  test::ScratchDir dir;
  const std::string path = dir.file("large.xls");
  const Bytes file =
      test::compoundFile({{"Workbook", test::workbookStream(test::biffRecord(0x00FC, sst), {{0, 0, cells}})}}).bytes;
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the file is read.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  const Sheet sheet = readXlsFirstSheet(path);
  ASSERT_EQ(sheet.cellCount(), 72000u);
  // An ordered_json keeps the keys as inserted; a plain json would sort them and put cells first.
  nlohmann::ordered_json expected = {{"date1904", false}, {"rows", sheet.rows()}, {"cols", sheet.cols()}};
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
    // Indexed by the kind's integer value, so the names must stand in the order of CellKind.
    const char* kinds[] = {"empty", "text", "number", "boolean", "error"};
    nlohmann::ordered_json one = {row, col, kinds[static_cast<int>(cell.kind)]};
    if (cell.kind == CellKind::Text) {
      one.push_back(cell.text);
    } else if (cell.kind == CellKind::Number) {
      one.push_back(cell.number);
    } else {
      // Booleans and error codes go in as integers, to print as 7 and not 7.0.
      one.push_back(static_cast<std::int64_t>(cell.number));
    }
    all.push_back(one);
  });
  expected["cells"] = all;
  const CliRun run = dump(dir, path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // EXPECT_TRUE keeps a failure from printing both huge texts; the first 300 characters are shown
  // instead. The dump arguments ask for compact output, UTF-8 left unescaped and invalid bytes
  // replaced.
  EXPECT_TRUE(run.out == expected.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n")
      << run.out.substr(0, 300);
}

TEST(XlsDumpCommand, PrintsExcel2To4Worksheets) {
  for (const std::string name : {"biff2_worksheet", "biff3_worksheet", "biff4_worksheet"}) {
    SCOPED_TRACE(name);
    const std::string folder = test::sourcePath("tests/xls/golden/" + name);
    const CliRun run = test::runCli({"dump", folder + "/input.xls"});
    // A failed run leaves no JSON to parse, so the test stops here instead of throwing in
    // goldenFormOf.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(goldenFormOf(run.out), test::readFile(folder + "/check.txt"));
  }
}

TEST(XlsDumpCommand, ACutOffFileFailsWithTheReason) {
  test::ScratchDir dir;
  const std::string whole = test::readFile(test::sourcePath("tests/xls/golden/booleans_and_errors/input.xls"));
  const std::string cut = dir.file("cut.xls");
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 3000);
  const CliRun run = dump(dir, cut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  // rfind from position 0 is a prefix test: whatever detail follows "cut off" is left open.
  EXPECT_EQ(run.err.rfind("ratedesk-cli: cannot read \"" + cut + "\": the file is cut off", 0), 0U) << run.err;
}

TEST(XlsDumpCommand, RefusedExcel4WorksheetsFailWithTheReason) {
  test::ScratchDir dir;
  const std::string whole = test::readFile(test::sourcePath("tests/xls/golden/biff4_worksheet/input.xls"));
  const std::string cut = dir.file("cut.xls");
  // The cut falls between two records, so what remains is whole records and only the absent EOF
  // tells.
  std::ofstream(cut, std::ios::binary) << whole.substr(0, whole.size() - 4);  // its EOF record
  const CliRun run = dump(dir, cut);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ratedesk-cli: cannot read \"" + cut + "\": the worksheet is cut off: it ends without its EOF record\n");
}

}  // namespace
}  // namespace ratedesk
