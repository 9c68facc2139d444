// The change report: its classes on golden pairs of Hyundai issues (.xlsx
// and .xls), its CSV and JSON texts, and ratedesk-cli changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "compare/change_report.h"
#include "compare/change_report_text.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

std::string goldenFile(const std::string& name) { return test::sourcePath("tests/changes/golden/" + name); }

std::string describeOptional(const std::optional<Value>& value) { return value ? test::describe(*value) : "none"; }
std::string describeOptional(const std::optional<double>& number) {
  return number ? test::describe(Value::number(*number)) : "none";
}

// The golden text form of expected.txt.
std::string describe(const ChangeReport& report) {
  std::string out = "[Summary]\n";
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    out += std::string(changeClassName(static_cast<ChangeClass>(c))) + " " + std::to_string(report.counts[c]) + "\n";
  }
  out += "[Lines]\n";
  for (std::size_t i = 0; i < report.lines.size(); ++i) {
    const RouteChange& line = report.lines[i];
    out += std::to_string(i + 1) + ": origin " + test::describe(line.origin) + "; via " + test::describe(line.via) +
           "; container " + test::describe(line.container) + "; class " +
           std::string(changeClassName(line.change)) + "; old_rate " + describeOptional(line.oldRate) +
           "; new_rate " + describeOptional(line.newRate) + "; difference " + describeOptional(line.difference) +
           "; percent " + describeOptional(line.percent) + "\n";
  }
  return out;
}

ChangeReport reportOf(const std::string& oldPath, const std::string& newPath) {
  return changeReport(convertHyundai(openFirstSheet(oldPath), OriginCodes::AsRead).lines,
                      convertHyundai(openFirstSheet(newPath), OriginCodes::AsRead).lines);
}

class ChangeReportGolden : public testing::TestWithParam<test::GoldenCase> {};

TEST_P(ChangeReportGolden, AsTheModelHasIt) {
  const std::string& folder = GetParam().folder;
  for (const char* extension : {".xlsx", ".xls"}) {
    SCOPED_TRACE(extension);
    const ChangeReport report = reportOf(folder + "/old" + extension, folder + "/new" + extension);
    EXPECT_EQ(describe(report), test::readFile(folder + "/expected.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeReportGolden, testing::ValuesIn(test::goldenCases("tests/changes/golden")),
                         test::goldenCaseName);

TEST(ChangeReport, AnIssueAgainstItselfIsUnchangedThroughout) {
  const std::string sheet = test::sourcePath("tests/compare/golden/nothing_changed/old.xlsx");
  const ChangeReport report = reportOf(sheet, sheet);
  ASSERT_FALSE(report.lines.empty());
  EXPECT_EQ(report.counts[static_cast<std::size_t>(ChangeClass::Unchanged)], report.lines.size());
}

// ---- the texts ----------------------------------------------------------------

ChangeReport handMade() {
  ChangeReport report;
  report.lines = {
      {Value::text("CN,SHA"), Value::text("SAY \"HI\""), Value::text("20Gp"), ChangeClass::Increased,
       Value::number(1000), Value::number(1100.5), 100.5, 10.05},
      {Value::text("=HYPERLINK(\"x\")"), Value::text("+VIA"), Value::text("40Gp"), ChangeClass::Changed,
       Value::text("-ON REQUEST"), Value::text("@NOW\nLATER"), std::nullopt, std::nullopt},
      {Value::number(7), Value::text("D\xC3\x9C" "SSELDORF\xFF"), Value::text("40Hc"), ChangeClass::New, std::nullopt,
       Value::text(""), std::nullopt, std::nullopt},
      {Value::text("CNNGB"), Value::text("DIRECT"), Value::text("20Gp"), ChangeClass::Decreased, Value::number(0.5),
       Value::number(-2.5), -3.0, -600.0},
      {Value::text("CNXMN"), Value::text("DIRECT"), Value::text("20Gp"), ChangeClass::Removed, Value::boolean(true),
       std::nullopt, std::nullopt, std::nullopt},
  };
  report.counts = {1, 1, 0, 1, 1, 1};
  return report;
}

TEST(ChangeReportText, CsvAsRfc4180WithFormulasDefused) {
  std::ostringstream out;
  writeChangeReportCsv(out, handMade());
  EXPECT_EQ(out.str(),
            "origin,via,container,class,old_rate,new_rate,difference,percent\r\n"
            "\"CN,SHA\",\"SAY \"\"HI\"\"\",20Gp,increased,1000,1100.5,100.5,10.05\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",'+VIA,40Gp,changed,'-ON REQUEST,\"'@NOW\nLATER\",,\r\n"
            "7,D\xC3\x9C" "SSELDORF\xEF\xBF\xBD,40Hc,new,,,,\r\n"  // a stray byte as U+FFFD
            "CNNGB,DIRECT,20Gp,decreased,0.5,-2.5,-3,-600\r\n"
            "CNXMN,DIRECT,20Gp,removed,1,,,\r\n");
}

TEST(ChangeReportText, JsonWithNullsForWhatALineHasNot) {
  std::ostringstream out;
  writeChangeReportJson(out, handMade(), "March.xls", "April.xls");
  EXPECT_EQ(out.str(),
            R"({"old_file_name":"March.xls","new_file_name":"April.xls","summary":{"increased":1,"decreased":1,)"
            R"("unchanged":0,"changed":1,"new":1,"removed":1},"lines":[)"
            R"({"origin":"CN,SHA","via":"SAY \"HI\"","container":"20Gp","class":"increased","old_rate":1000.0,)"
            R"("new_rate":1100.5,"difference":100.5,"percent":10.05},)"
            R"j({"origin":"=HYPERLINK(\"x\")","via":"+VIA","container":"40Gp","class":"changed",)j"
            R"("old_rate":"-ON REQUEST","new_rate":"@NOW\nLATER","difference":null,"percent":null},)"
            "{\"origin\":7.0,\"via\":\"D\xC3\x9C" "SSELDORF\xEF\xBF\xBD"
            R"(","container":"40Hc","class":"new","old_rate":null,)"
            R"("new_rate":"","difference":null,"percent":null},)"
            R"({"origin":"CNNGB","via":"DIRECT","container":"20Gp","class":"decreased","old_rate":0.5,)"
            R"("new_rate":-2.5,"difference":-3.0,"percent":-600.0},)"
            R"({"origin":"CNXMN","via":"DIRECT","container":"20Gp","class":"removed","old_rate":1,)"
            R"("new_rate":null,"difference":null,"percent":null}]})"
            "\n");
  ChangeReport empty;
  std::ostringstream none;
  writeChangeReportJson(none, empty, "a.xls", "b.xls");
  EXPECT_EQ(none.str(), R"({"old_file_name":"a.xls","new_file_name":"b.xls","summary":{"increased":0,)"
                        R"("decreased":0,"unchanged":0,"changed":0,"new":0,"removed":0},"lines":[]})"
                        "\n");
}

// ---- ratedesk-cli changes ------------------------------------------------------

TEST(ChangesCommand, PrintsTheReportAndWritesNothing) {
  test::ScratchDir dir;
  fs::copy_file(goldenFile("added_and_removed/old.xls"), dir.file("Rates.Jan.xls"));
  fs::copy_file(goldenFile("added_and_removed/new.xlsx"), dir.file("Rates"));  // no extension: nothing is named by it
  const CliRun json = test::runCli({"changes", dir.file("Rates.Jan.xls"), dir.file("Rates")});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  EXPECT_TRUE(json.out.starts_with(
      R"({"old_file_name":"Rates.Jan.xls","new_file_name":"Rates","summary":{"increased":0,"decreased":1,)"
      R"("unchanged":5,"changed":0,"new":6,"removed":3},"lines":[{"origin":"CNSHA","via":"BUSAN","container":"20Gp",)"
      R"("class":"unchanged","old_rate":1000.0,"new_rate":1000.0,"difference":0.0,"percent":0.0},)"))
      << json.out;

  const CliRun csv = test::runCli({"changes", "--csv", dir.file("Rates.Jan.xls"), dir.file("Rates")});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  EXPECT_EQ(csv.out,
            "origin,via,container,class,old_rate,new_rate,difference,percent\r\n"
            "CNSHA,BUSAN,20Gp,unchanged,1000,1000,0,0\r\n"
            "CNSHA,BUSAN,40Gp,unchanged,2000,2000,0,0\r\n"
            "CNSHA,BUSAN,40Hc,decreased,2100,2000,-100,-4.76\r\n"
            "CNXMN,BUSAN,20Gp,removed,800,,,\r\n"
            "CNXMN,BUSAN,40Gp,removed,1600,,,\r\n"
            "CNXMN,BUSAN,40Hc,removed,1700,,,\r\n"
            "CNNGB,DIRECT,20Gp,unchanged,1500,1500,0,0\r\n"
            "CNNGB,DIRECT,40Gp,unchanged,2500,2500,0,0\r\n"
            "CNNGB,DIRECT,40Hc,unchanged,2600,2600,0,0\r\n"
            "CNTAO,BUSAN,20Gp,new,,900,,\r\n"
            "CNTAO,BUSAN,40Gp,new,,1900,,\r\n"
            "CNTAO,BUSAN,40Hc,new,,2000,,\r\n"
            "CNNGB,DIRECT,20Gp,new,,1400,,\r\n"
            "CNNGB,DIRECT,40Gp,new,,2400,,\r\n"
            "CNNGB,DIRECT,40Hc,new,,2500,,\r\n");
  EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"Rates", "Rates.Jan.xls"}));
}

// A sheet that cannot be read fails as it fails the Rate Difference Finder,
// the old one first.
TEST(ChangesCommand, FailsAsTheRateDifferenceFinderFails) {
  const std::string good = goldenFile("empty_rate/old.xlsx");
  const std::string noPol = test::sourcePath("tests/hyundai/golden/no_pol/input.xlsx");
  const std::string viaNumber = test::sourcePath("tests/hyundai/golden/via_number/input.xlsx");
  const std::vector<std::vector<std::string>> cases = {
      {"missing.xlsx", good}, {good, "missing.xlsx"}, {noPol, viaNumber}, {good, viaNumber}, {good, "."},
  };
  for (const std::vector<std::string>& paths : cases) {
    SCOPED_TRACE(paths[0] + " " + paths[1]);
    const CliRun changes = test::runCli({"changes", paths[0], paths[1]});
    const CliRun diff = test::runCli({"diff", paths[0], paths[1]});
    EXPECT_EQ(changes.exitCode, 1);
    EXPECT_EQ(changes.out, "");
    EXPECT_TRUE(changes.err.starts_with("ratedesk-cli: ")) << changes.err;
    EXPECT_EQ(changes.err, diff.err);
  }
}

TEST(ChangesCommand, UsageErrors) {
  const std::string good = goldenFile("empty_rate/old.xlsx");
  const std::vector<std::vector<std::string>> cases = {
      {"changes"}, {"changes", good}, {"changes", good, good, good}, {"changes", good, good, "--json"},
      {"changes", "--csv", good},
  };
  for (const std::vector<std::string>& args : cases) {
    const CliRun run = test::runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.size();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ratedesk-cli --help"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace ratedesk
