// ratedesk-cli convert hyundai: the desktop job, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

TEST(ConvertHyundaiCommand, PrintsTheSummaryAndWritesBothWorkbooks) {
  test::ScratchDir dir;
  const std::string input = dir.file("March.Asia.xls");
  fs::copy_file(test::sourcePath("tests/hyundai/golden/main/input.xls"), input);
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "Process Status: Process Completed\n");

  const auto result = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(result.size(), 3u);
  auto it = result.begin();
  EXPECT_EQ(it.key(), "elapsed_seconds");
  EXPECT_TRUE(it->is_number_float());
  EXPECT_GE(it->get<double>(), 0.0);
  ++it;
  EXPECT_EQ(it.key(), "path_stem");
  EXPECT_EQ(*it, dir.file("March"));
  ++it;
  EXPECT_EQ(it.key(), "lines");
  EXPECT_TRUE(it->is_number_integer());
  EXPECT_EQ(*it, 81);
  EXPECT_EQ(test::filesIn(dir.path().string()),
            (std::vector<std::string>{"March.Asia.xls", "March_CubicValues.xls", "March_Filled.xls"}));
}

TEST(ConvertHyundaiCommand, NegativeLineCount) {
  test::ScratchDir dir;
  const std::string input = dir.file("Rates.xlsx");
  fs::copy_file(test::sourcePath("tests/hyundai/golden/closing_above_pol/input.xlsx"), input);
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out).at("lines"), -54);
}

TEST(ConvertHyundaiCommand, FailureExitsOneWithTheReason) {
  test::ScratchDir dir;
  const std::string input = dir.file("Rates.xlsx");
  fs::copy_file(test::sourcePath("tests/hyundai/golden/via_number/input.xlsx"), input);
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ratedesk-cli: the via text in cell K14 is a number, not a word\n");
  EXPECT_EQ(test::filesIn(dir.path().string()), std::vector<std::string>{"Rates.xlsx"});

  const test::CliRun missing = test::runCli({"convert", "hyundai", dir.file("absent.xls")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("absent.xls"), std::string::npos) << missing.err;
}

// Copies the workbook argv[1] to argv[2] with the contract text of its first
// sheet holding an overlong form, a surrogate and a code point past U+10FFFF,
// in a part declared UTF-8.
constexpr const char* kWithBytesThatAreNoUtf8 = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as src, zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as out:
    for name in src.namelist():
        data = src.read(name)
        if name == "xl/worksheets/sheet1.xml":
            assert data.count(b"HDMU-AUS-2401") == 1
            data = b'<?xml version="1.0" encoding="UTF-8"?>' + data.replace(
                b"HDMU-AUS-2401", b"HDMU-\xC0\xAF-\xED\xA0\x80-\xF4\x90\x80\x80")
        out.writestr(name, data)
)";

// Parses every part of the workbook with a strict XML parser, opens it with
// openpyxl and prints the contract texts of its first sheet.
constexpr const char* kContractsOfFilled = R"(
import sys, zipfile, xml.dom.minidom, openpyxl
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        xml.dom.minidom.parseString(z.read(name))
with open(sys.argv[1], "rb") as f:
    ws = openpyxl.load_workbook(f).worksheets[0]
print(sorted({row[20].value for row in ws.iter_rows(min_row=2)}))
)";

TEST(ConvertHyundaiCommand, BytesThatAreNoUtf8AreWrittenAsReplacementCharacters) {
  // They were once copied as they were: the command succeeded and wrote a
  // Filled workbook that was no XML, which a spreadsheet refuses to open.
  test::ScratchDir dir;
  const std::string input = dir.file("Rates.xlsx");
  const std::string golden = test::sourcePath("tests/hyundai/golden/main/input.xlsx");
  ASSERT_EQ(test::runPython(kWithBytesThatAreNoUtf8, test::shellQuote(golden) + " " + test::shellQuote(input)), "");
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(test::runPython(kContractsOfFilled, test::shellQuote(dir.file("Rates_Filled.xls"))),
            "['HDMU-\uFFFD\uFFFD-\uFFFD\uFFFD\uFFFD-\uFFFD\uFFFD\uFFFD\uFFFD']\n");
}

TEST(ConvertHyundaiCommand, Usage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"convert", "hyundai"}, {"convert", "hyundai", "a.xls", "b.xls"}, {"convert", "hyundai", "--x"}}) {
    const test::CliRun run = test::runCli(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace ratedesk
