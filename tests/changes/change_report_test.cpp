// The change report: its classes on golden pairs of Hyundai issues (.xlsx
// and .xls), its CSV and JSON texts, and ratedesk-cli changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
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

std::string describeRow(const std::optional<LinePlace>& place) { return place ? std::to_string(place->row) : "none"; }
std::string describeRouting(const std::optional<LinePlace>& place) {
  return place ? test::describe(place->routing) : "none";
}

// The golden text form of check.txt.
std::string describe(const ChangeReport& report) {
  // The text is compared whole with check.txt, so wording, order and line ends are part of the
  // golden format. A change here needs the check.txt files changed with it.
  std::string out = "[Summary]\n";
  // The class values serve as the indexes 0 to kChangeClasses - 1, the same ones that
  // report.counts uses; a class whose count is 0 is written too.
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    out += std::string(changeClassName(static_cast<ChangeClass>(c))) + " " + std::to_string(report.counts[c]) + "\n";
  }
  out += "[Lines]\n";
  for (std::size_t i = 0; i < report.lines.size(); ++i) {
    const RouteChange& line = report.lines[i];
    out += std::to_string(i + 1) + ": origin " + test::describe(line.origin) + "; via " + test::describe(line.via) +
           "; container " + test::describe(line.container) + "; class " + std::string(changeClassName(line.change)) +
           "; old_rate " + describeOptional(line.oldRate) + "; new_rate " + describeOptional(line.newRate) +
           "; difference " + describeOptional(line.difference) + "; percent " + describeOptional(line.percent) +
           "; rows " + describeRow(line.oldPlace) + " " + describeRow(line.newPlace) + "; routing " +
           describeRouting(line.oldPlace) + " " + describeRouting(line.newPlace) +
           (line.similarKey ? "; similar key" : "") + "\n";
  }
  return out;
}

// Goes the way from file to report: the first sheet of each issue is opened, converted to rate
// lines and compared. The old issue comes first; swapping the two would turn new lines into
// removed ones.
ChangeReport reportOf(const std::string& oldPath, const std::string& newPath) {
  return changeReport(convertHyundai(openFirstSheet(oldPath), OriginCodes::AsRead).lines,
                      convertHyundai(openFirstSheet(newPath), OriginCodes::AsRead).lines);
}

class ChangeReportGolden : public testing::TestWithParam<test::GoldenCase> {};

// Both file formats are held to the one check.txt of the case folder, so .xls and .xlsx must give
// the same report. The trace tells which extension failed.
TEST_P(ChangeReportGolden, AsTheModelHasIt) {
  const std::string& folder = GetParam().folder;
  for (const char* extension : {".xlsx", ".xls"}) {
    SCOPED_TRACE(extension);
    const ChangeReport report = reportOf(folder + "/old" + extension, folder + "/new" + extension);
    EXPECT_EQ(describe(report), test::readFile(folder + "/check.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeReportGolden, testing::ValuesIn(test::goldenCases("tests/changes/golden")),
                         test::goldenCaseName);

TEST(ChangeReport, AnIssueAgainstItselfIsUnchangedThroughout) {
  const std::string sheet = test::sourcePath("tests/compare/golden/nothing_changed/old.xlsx");
  const ChangeReport report = reportOf(sheet, sheet);
  // Without this, an issue read as no lines would pass, as the count of unchanged lines and the
  // size would both be 0.
  ASSERT_FALSE(report.lines.empty());
  EXPECT_EQ(report.counts[static_cast<std::size_t>(ChangeClass::Unchanged)], report.lines.size());
}

// ---- the texts ----------------------------------------------------------------

LinePlace at(std::size_t row, const char* routing) { return {row, Value::text(routing)}; }

// Six lines filled in directly, so the writers are tested apart from changeReport(). Between them
// they hold commas, quotes, a line break, texts that start with =, +, - or @, a byte that is not
// UTF-8, rates that are text, boolean or error values, and lines that lack one side.
ChangeReport handMade() {
  ChangeReport report;
  report.lines = {
      {Value::text("CN,SHA"), Value::text("SAY \"HI\""), Value::text("20Gp"), ChangeClass::Increased,
       Value::number(1000), Value::number(1100.5), 100.5, 10.05, at(12, "VIA \"HI\""), at(14, "=VIA"), false},
      {Value::text("=HYPERLINK(\"x\")"), Value::text("+VIA"), Value::text("40Gp"), ChangeClass::Changed,
       Value::text("-ON REQUEST"), Value::text("@NOW\nLATER"), std::nullopt, std::nullopt, at(13, "+VIA"),
       at(15, "+VIA"), false},
      {Value::number(7),
       Value::text("D\xC3\x9C"
                   "SSELDORF\xFF"),
       Value::text("40Hc"), ChangeClass::New, std::nullopt, Value::text(""), std::nullopt, std::nullopt, std::nullopt,
       LinePlace{16, Value::number(3)}, true},
      {Value::text("CNNGB"), Value::text("DIRECT"), Value::text("20Gp"), ChangeClass::Decreased, Value::number(0.5),
       Value::number(-2.5), -3.0, -600.0, at(20, "DIRECT"), at(21, "DIRECT"), false},
      {Value::text("CNXMN"), Value::text("DIRECT"), Value::text("20Gp"), ChangeClass::Removed, Value::boolean(true),
       std::nullopt, std::nullopt, std::nullopt, at(22, "DIRECT"), std::nullopt, true},
      {Value::text("CNTAO"), Value::text("DIRECT"), Value::text("40Gp"), ChangeClass::Changed,
       Value::error(error_code::kNA), Value::boolean(false), std::nullopt, std::nullopt, at(23, "DIRECT"),
       LinePlace{24, Value::error(error_code::kDiv0)}, false},
  };
  // Set by hand in the order increased, decreased, unchanged, changed, new, removed, which the
  // JSON summary below spells out. They must be kept in step with the lines above: 1 + 1 + 0 + 2 +
  // 1 + 1 makes 6.
  report.counts = {1, 1, 0, 2, 1, 1};
  return report;
}

TEST(ChangeReportText, CsvAsRfc4180WithFormulasDefused) {
  std::ostringstream out;
  writeChangeReportCsv(out, handMade());
  // A field with a comma, a quote or a line break is quoted and its quotes doubled. A text
  // starting with =, +, - or @ gets an apostrophe, so the text -ON REQUEST becomes '-ON REQUEST
  // while the number -2.5 stays as it is. Records end in CRLF, but the line break inside a field
  // stays a bare LF.
  EXPECT_EQ(out.str(),
            "origin,via,container,class,old_rate,new_rate,difference,percent,old_row,new_row,old_routing,new_routing,"
            "similar_key\r\n"
            "\"CN,SHA\",\"SAY \"\"HI\"\"\",20Gp,increased,1000,1100.5,100.5,10.05,12,14,\"VIA \"\"HI\"\"\",'=VIA,\r\n"
            "\"'=HYPERLINK(\"\"x\"\")\",'+VIA,40Gp,changed,'-ON REQUEST,\"'@NOW\nLATER\",,,13,15,'+VIA,'+VIA,\r\n"
            "7,D\xC3\x9C"
            "SSELDORF\xEF\xBF\xBD,40Hc,new,,,,,,16,,3,yes\r\n"  // a stray byte as U+FFFD
            "CNNGB,DIRECT,20Gp,decreased,0.5,-2.5,-3,-600,20,21,DIRECT,DIRECT,\r\n"
            "CNXMN,DIRECT,20Gp,removed,TRUE,,,,22,,DIRECT,,yes\r\n"  // as a spreadsheet shows them
            "CNTAO,DIRECT,40Gp,changed,#N/A,FALSE,,,23,24,DIRECT,#DIV/0!,\r\n");
}

TEST(ChangeReportText, JsonWithNullsForWhatALineHasNot) {
  std::ostringstream out;
  writeChangeReportJson(out, handMade(), "March.xls", "April.xls");
  // Here an empty new rate is "" and an absent old one null, which the CSV writes alike. Numeric
  // values have a decimal point (1000.0), row numbers have none. The piece with HYPERLINK needs
  // the delimiter j, as the )" inside it would end a plain raw string; the piece with \x escapes
  // is an ordinary literal, since a raw one would not interpret them.
  EXPECT_EQ(out.str(),
            R"({"old_file_name":"March.xls","new_file_name":"April.xls","summary":{"increased":1,"decreased":1,)"
            R"("unchanged":0,"changed":2,"new":1,"removed":1},"lines":[)"
            R"({"origin":"CN,SHA","via":"SAY \"HI\"","container":"20Gp","class":"increased","old_rate":1000.0,)"
            R"("new_rate":1100.5,"difference":100.5,"percent":10.05,"old_row":12,"new_row":14,)"
            R"("old_routing":"VIA \"HI\"","new_routing":"=VIA","similar_key":false},)"
            R"j({"origin":"=HYPERLINK(\"x\")","via":"+VIA","container":"40Gp","class":"changed",)j"
            R"("old_rate":"-ON REQUEST","new_rate":"@NOW\nLATER","difference":null,"percent":null,"old_row":13,)"
            R"("new_row":15,"old_routing":"+VIA","new_routing":"+VIA","similar_key":false},)"
            "{\"origin\":7.0,\"via\":\"D\xC3\x9C"
            "SSELDORF\xEF\xBF\xBD"
            R"(","container":"40Hc","class":"new","old_rate":null,)"
            R"("new_rate":"","difference":null,"percent":null,"old_row":null,"new_row":16,"old_routing":null,)"
            R"("new_routing":3.0,"similar_key":true},)"
            R"({"origin":"CNNGB","via":"DIRECT","container":"20Gp","class":"decreased","old_rate":0.5,)"
            R"("new_rate":-2.5,"difference":-3.0,"percent":-600.0,"old_row":20,"new_row":21,"old_routing":"DIRECT",)"
            R"("new_routing":"DIRECT","similar_key":false},)"
            R"({"origin":"CNXMN","via":"DIRECT","container":"20Gp","class":"removed","old_rate":true,)"
            R"("new_rate":null,"difference":null,"percent":null,"old_row":22,"new_row":null,"old_routing":"DIRECT",)"
            R"("new_routing":null,"similar_key":true},)"
            R"({"origin":"CNTAO","via":"DIRECT","container":"40Gp","class":"changed","old_rate":"#N/A",)"
            R"("new_rate":false,"difference":null,"percent":null,"old_row":23,"new_row":24,"old_routing":"DIRECT",)"
            R"("new_routing":"#DIV/0!","similar_key":false}]})"
            "\n");
  // A report with no lines still has both file names, the six classes at 0 and an empty array.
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
  // The issues are copied to a folder of their own so that the listing at the end shows a file the
  // command left behind. The new one is .xlsx content under a name without extension, so its
  // format cannot be told from the name.
  fs::copy_file(goldenFile("added_and_removed/old.xls"), dir.file("Rates.Jan.xls"));
  fs::copy_file(goldenFile("added_and_removed/new.xlsx"), dir.file("Rates"));  // no extension: nothing is named by it
  const CliRun json = test::runCli({"changes", dir.file("Rates.Jan.xls"), dir.file("Rates")});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(json.err, "");
  // Only the start is compared, as the CSV below covers the rest of the lines. The file names are
  // given without their folder.
  EXPECT_TRUE(json.out.starts_with(
      R"({"old_file_name":"Rates.Jan.xls","new_file_name":"Rates","summary":{"increased":0,"decreased":1,)"
      R"("unchanged":5,"changed":0,"new":6,"removed":3},"lines":[{"origin":"CNSHA","via":"BUSAN","container":"20Gp",)"
      R"("class":"unchanged","old_rate":1000.0,"new_rate":1000.0,"difference":0.0,"percent":0.0,"old_row":12,)"
      R"("new_row":13,"old_routing":"BUSAN","new_routing":"BUSAN","similar_key":false},)"))
      << json.out;

  const CliRun csv = test::runCli({"changes", "--csv", dir.file("Rates.Jan.xls"), dir.file("Rates")});
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_EQ(csv.err, "");
  // The old issue's lines come first, then the new issue's unmatched ones: 5 unchanged, 1
  // decreased, 3 removed and 6 new make 15. CNNGB by DIRECT stands on rows 14 and 15 of the new
  // issue; row 14 pairs with the old line of equal rates and row 15 is left as new. 2100 to 2000
  // is -100 / 2100, or -4.76 percent.
  EXPECT_EQ(csv.out,
            "origin,via,container,class,old_rate,new_rate,difference,percent,old_row,new_row,old_routing,"
            "new_routing,similar_key\r\n"
            "CNSHA,BUSAN,20Gp,unchanged,1000,1000,0,0,12,13,BUSAN,BUSAN,\r\n"
            "CNSHA,BUSAN,40Gp,unchanged,2000,2000,0,0,12,13,BUSAN,BUSAN,\r\n"
            "CNSHA,BUSAN,40Hc,decreased,2100,2000,-100,-4.76,12,13,BUSAN,BUSAN,\r\n"
            "CNXMN,BUSAN,20Gp,removed,800,,,,13,,BUSAN,,\r\n"
            "CNXMN,BUSAN,40Gp,removed,1600,,,,13,,BUSAN,,\r\n"
            "CNXMN,BUSAN,40Hc,removed,1700,,,,13,,BUSAN,,\r\n"
            "CNNGB,DIRECT,20Gp,unchanged,1500,1500,0,0,14,14,DIRECT,DIRECT,\r\n"
            "CNNGB,DIRECT,40Gp,unchanged,2500,2500,0,0,14,14,DIRECT,DIRECT,\r\n"
            "CNNGB,DIRECT,40Hc,unchanged,2600,2600,0,0,14,14,DIRECT,DIRECT,\r\n"
            "CNTAO,BUSAN,20Gp,new,,900,,,,12,,BUSAN,\r\n"
            "CNTAO,BUSAN,40Gp,new,,1900,,,,12,,BUSAN,\r\n"
            "CNTAO,BUSAN,40Hc,new,,2000,,,,12,,BUSAN,\r\n"
            "CNNGB,DIRECT,20Gp,new,,1400,,,,15,,DIRECT,\r\n"
            "CNNGB,DIRECT,40Gp,new,,2400,,,,15,,DIRECT,\r\n"
            "CNNGB,DIRECT,40Hc,new,,2500,,,,15,,DIRECT,\r\n");
  EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"Rates", "Rates.Jan.xls"}));
}

// A sheet that cannot be read fails as it fails the Rate Difference Finder,
// the old one first.
TEST(ChangesCommand, FailsAsTheRateDifferenceFinderFails) {
  const std::string good = goldenFile("empty_rate/old.xlsx");
  const std::string noPol = test::sourcePath("tests/hyundai/golden/no_pol/input.xlsx");
  const std::string viaNumber = test::sourcePath("tests/hyundai/golden/via_number/input.xlsx");
  // The first two pairs have a missing file on either side. The third has a bad sheet on both, so
  // the message shows which issue is reported. The last gives a folder where a file is expected.
  const std::vector<std::vector<std::string>> cases = {
      {"missing.xlsx", good}, {good, "missing.xlsx"}, {noPol, viaNumber}, {good, viaNumber}, {good, "."},
  };
  for (const std::vector<std::string>& paths : cases) {
    SCOPED_TRACE(paths[0] + " " + paths[1]);
    const CliRun changes = test::runCli({"changes", paths[0], paths[1]});
    // The diff command's message serves as the expected one, so the two commands must keep giving
    // the same text for the same pair.
    const CliRun diff = test::runCli({"diff", paths[0], paths[1]});
    EXPECT_EQ(changes.exitCode, 1);
    EXPECT_EQ(changes.out, "");
    EXPECT_TRUE(changes.err.starts_with("ratedesk-cli: ")) << changes.err;
    EXPECT_EQ(changes.err, diff.err);
  }
}

TEST(ChangesCommand, UsageErrors) {
  const std::string good = goldenFile("empty_rate/old.xlsx");
  // No file, one file, three files, an option the command does not take (JSON is what it writes
  // without options), and --csv with a file short. These end with status 2, unreadable files with
  // 1.
  const std::vector<std::vector<std::string>> cases = {
      {"changes"},
      {"changes", good},
      {"changes", good, good, good},
      {"changes", good, good, "--json"},
      {"changes", "--csv", good},
  };
  for (const std::vector<std::string>& args : cases) {
    const CliRun run = test::runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.size();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ratedesk-cli --help"), std::string::npos) << run.err;
  }
}

// ---- alignment bounds ------------------------------------------------------------

// One key on n lines of each issue, the new rates those of the old moved one
// line on (1000, 1001, ... against 1001, 1002, ...): aligned, all but one
// line stay unchanged; past the bound of alignment work the middle is paired
// in order, every line one more.
TEST(ChangeReport, AKeyRepeatedBeyondTheBoundIsPairedInOrder) {
  struct Case {
    std::size_t lines;
    std::size_t unchanged;
    std::size_t increased;
  };
  // With 400 lines the old rates run from 1000 to 1399 and the new from 1001 to 1400. Aligned, the
  // 399 rates from 1001 to 1399 match, 1000 is removed and 1400 is new. With 2000 lines, line i is
  // paired with line i, 1000 with 1001 and so on, so the 2000 pairs all increase.
  const Case cases[] = {{400, 399, 0}, {2000, 0, 2000}};
  // Keeps the two cases on their sides of the bound: 160,000 cells within it, 4,000,000 past it.
  // If kAlignedCells moves beyond either, the build stops here.
  static_assert(400 * 400 <= kAlignedCells && 2000 * 2000 > kAlignedCells);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    RateLines oldLines;
    RateLines newLines;
    for (std::size_t i = 0; i < c.lines; ++i) {
      const auto line = [&](double rate) {
        RateLine made;
        made.origin = Value::text("CNSHA");
        made.via = Value::text("BUSAN");
        made.container = Value::text("20Gp");
        made.rate = Value::number(rate);
        // The first line gets source row 11 and the report is expected to place it on row 12, so
        // the report's rows are one above the source rows.
        made.source.row = 11 + i;
        made.source.via = Value::text("VIA BUSAN");
        return made;
      };
      oldLines.push_back(line(1000.0 + static_cast<double>(i)));
      newLines.push_back(line(1001.0 + static_cast<double>(i)));
    }
    const ChangeReport report = changeReport(oldLines, newLines);
    const auto count = [&](ChangeClass k) { return report.counts[static_cast<std::size_t>(k)]; };
    EXPECT_EQ(count(ChangeClass::Unchanged), c.unchanged);
    EXPECT_EQ(count(ChangeClass::Increased), c.increased);
    // The issues are equally long and a pair uses one line of each, so as many are left over on
    // either side: 400 - 399 - 0 = 1, then 0.
    EXPECT_EQ(count(ChangeClass::Removed), c.lines - c.unchanged - c.increased);
    EXPECT_EQ(count(ChangeClass::New), c.lines - c.unchanged - c.increased);
    // In both cases the old line with rate 1000 comes first, alone as removed or as half of the
    // first pair, so oldPlace is set.
    EXPECT_EQ(report.lines.front().oldPlace->row, 12u);
  }
}

// The arithmetic on the decimals the rates show, exact and rounded once, at
// the ends of what a double holds (worked out in Python's decimal module).
TEST(ChangeReport, DifferencesAndPercentagesOnTheDecimalsShown) {
  struct Case {
    double oldRate;
    double newRate;
    double difference;
    // Empty where the old rate is 0, of either sign, as no percentage of it exists.
    std::optional<double> percent;
  };
  const double huge = std::numeric_limits<double>::max();
  // The expected values follow the decimals as written, not the doubles. Doubles near
  // 123456789012345 lie 1/64 apart, so subtracting them could not give 0.02. Percentages are taken
  // of the old rate's magnitude and rounded to two places: -0.005 to 0.005 is 0.01 / 0.005, or
  // 200, and 2.675 to 2.685 is 0.3738..., or 0.37.
  const Case cases[] = {
      {0.30000000000000004, 0.1, -0.20000000000000004, -66.67},
      {1e-30, 2.5e-29, 2.4e-29, 2400.0},
      {123456789012345.67, 123456789012345.69, 0.02, 0.0},
      {-0.005, 0.005, 0.01, 200.0},
      {2.675, 2.685, 0.01, 0.37},
      {1.5e-7, 1.5000000000000002e-7, 2e-23, 0.0},
      {0.0, 5.0, 5.0, std::nullopt},
      // 17 digits and past 2^63, where a double's plain digits are not its
      // shortest decimal (1.2345678901234567e19 is 12345678901234567168).
      {1000.0, 1.2345678901234567e19, 1.2345678901234565e19, 1.2345678901234565e18},
      {9.223372036854776e18, 9.223372036854778e18, 2000.0, 0.0},
      {1.2345678901234566e17, 1.234567890123457e17, 40.0, 0.0},
      {0.1, 1.2345678901234567e19, 1.2345678901234567e19, 1.2345678901234568e22},
      // The ends of the doubles: the difference past the largest is an
      // infinity, the percentage is exact all the same.
      {huge, -huge, -std::numeric_limits<double>::infinity(), -200.0},
      {-huge, huge, std::numeric_limits<double>::infinity(), 200.0},
      {5e-324, 1e-323, 5e-324, 100.0},
      {1e-320, huge, huge, std::numeric_limits<double>::infinity()},
      {-0.0, 0.0, 0.0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.oldRate) + " to " + std::to_string(c.newRate));
    const auto line = [](double rate) {
      RateLine made;
      made.origin = Value::text("CNSHA");
      made.via = Value::text("BUSAN");
      made.container = Value::text("20Gp");
      made.rate = Value::number(rate);
      return made;
    };
    const ChangeReport report = changeReport({line(c.oldRate)}, {line(c.newRate)});
    ASSERT_EQ(report.lines.size(), 1u);
    // Equality is exact, without a tolerance, so a last digit off is a failure. Infinities compare
    // equal to themselves, and an empty percentage equals only another empty one.
    EXPECT_EQ(report.lines[0].difference, c.difference);
    EXPECT_EQ(report.lines[0].percent, c.percent);
  }
}

// ---- the workbook ---------------------------------------------------------------

// The --xlsx report read back by openpyxl: its two sheets, the header kept in
// view with a filter on it, the two colours, the values and the summary.
TEST(ChangesCommand, WritesTheReportAsAWorkbook) {
  test::ScratchDir dir;
  fs::copy_file(goldenFile("rounding_and_negative_rates/old.xlsx"), dir.file("March.xlsx"));
  fs::copy_file(goldenFile("rounding_and_negative_rates/new.xls"), dir.file("April.xls"));
  const CliRun run =
      test::runCli({"changes", dir.file("March.xlsx"), dir.file("April.xls"), "--xlsx", dir.file("report.xlsx")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  // The script prints the values as Python writes them, so a number stored as text would show in
  // quotes and fail the comparison.
  const std::string dumped = test::runPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(wb.sheetnames)
ws = wb["Changes"]
print(ws.freeze_panes, ws.auto_filter.ref, ws.max_row, ws.max_column)
for row in ws.iter_rows(min_row=1, max_row=4):
    print([c.value for c in row])
for ref in ("D2", "M2", "D5", "H5"):
    print(ref, ws[ref].fill.fill_type, ws[ref].fill.fgColor.rgb)
s = wb["Summary"]
print(s.freeze_panes, s.auto_filter.ref)
for row in s.iter_rows():
    print([c.value for c in row])
)",
                                             test::shellQuote(dir.file("report.xlsx")));
  // The header and 9 lines, 6 increased and 3 decreased, fill A1:M10. Halves round up here: 25 of
  // 800 is 3.125 percent and gives 3.13, 0.01 of 200 is 0.005 and gives 0.01. From -200 to -100 is
  // +50, taken of the magnitude 200. M2 has a fill though its value is empty.
  EXPECT_EQ(dumped,
            "['Changes', 'Summary']\n"
            "A2 A1:M10 10 13\n"
            "['origin', 'via', 'container', 'class', 'old_rate', 'new_rate', 'difference', 'percent', 'old_row', "
            "'new_row', 'old_routing', 'new_routing', 'similar_key']\n"
            "['CNSHA', 'BUSAN', '20Gp', 'increased', 800, 825, 25, 3.13, 12, 12, 'BUSAN', 'BUSAN', None]\n"
            "['CNSHA', 'BUSAN', '40Gp', 'increased', 200, 200.01, 0.01, 0.01, 12, 12, 'BUSAN', 'BUSAN', None]\n"
            "['CNSHA', 'BUSAN', '40Hc', 'increased', -200, -100, 100, 50, 12, 12, 'BUSAN', 'BUSAN', None]\n"
            "D2 solid FFFFC7CE\n"
            "M2 solid FFFFC7CE\n"
            "D5 solid FFC6EFCE\n"
            "H5 solid FFC6EFCE\n"
            "None None\n"
            "['old issue', 'March.xlsx']\n"
            "['new issue', 'April.xls']\n"
            "[None, None]\n"
            "['increased', 6]\n"
            "['decreased', 3]\n"
            "['unchanged', 0]\n"
            "['changed', 0]\n"
            "['new', 0]\n"
            "['removed', 0]\n");
  EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"April.xls", "March.xlsx", "report.xlsx"}));

  // A boolean and an error value stay what they are: TRUE and #N/A.
  const CliRun kinds = test::runCli({"changes", goldenFile("text_against_number/old.xlsx"),
                                     goldenFile("text_against_number/new.xls"), "--xlsx", dir.file("kinds.xlsx")});
  ASSERT_EQ(kinds.exitCode, 0) << kinds.err;
  // Python prints True and 1 differently though they compare equal, so the printed text shows the
  // cell type as well. A boolean against the number 1 is a change, while two equal error values
  // are unchanged.
  EXPECT_EQ(test::runPython("import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1])['Changes']\n"
                            "for row in ws.iter_rows(min_row=5, max_row=6, max_col=6):\n"
                            "    print([c.value for c in row])\n",
                            test::shellQuote(dir.file("kinds.xlsx"))),
            "['CNNGB', 'BUSAN', '20Gp', 'changed', True, 1]\n"
            "['CNNGB', 'BUSAN', '40Gp', 'unchanged', '#N/A', '#N/A']\n");
}

// A workbook that cannot be written fails, leaving nothing; one that would
// replace an issue, or come with --csv, is refused before anything is read.
TEST(ChangesCommand, TheWorkbookNeverReplacesAnIssueNorLeavesAHalf) {
  test::ScratchDir dir;
  fs::copy_file(goldenFile("empty_rate/old.xlsx"), dir.file("Old.xlsx"));
  fs::copy_file(goldenFile("empty_rate/new.xlsx"), dir.file("New.xlsx"));
  const std::string before = test::readFile(dir.file("Old.xlsx"));
  struct Case {
    std::vector<std::string> tail;
    int exitCode;
  };
  // Status 1 is for a workbook that could not be written, 2 for arguments refused beforehand. The
  // path with /./ is another spelling of the new issue's own, so comparing the path texts alone
  // would not catch it.
  const Case cases[] = {
      {{"--xlsx", dir.file("no such folder/report.xlsx")}, 1},
      {{"--xlsx", dir.path().string()}, 1},  // a folder in the file's place
      {{"--xlsx", dir.file("Old.xlsx")}, 2},
      {{"--xlsx", dir.path().string() + "/./New.xlsx"}, 2},
      {{"--xlsx", dir.file("report.xlsx"), "--csv"}, 2},
      {{"--xlsx"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail[c.tail.size() - 1]);
    std::vector<std::string> args = {"changes", dir.file("Old.xlsx"), dir.file("New.xlsx")};
    args.insert(args.end(), c.tail.begin(), c.tail.end());
    const CliRun run = test::runCli(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("ratedesk-cli: ")) << run.err;
    // Checked after each case in the one shared folder, so a partial report or a temporary file
    // left by a case fails it.
    EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"New.xlsx", "Old.xlsx"}));
    EXPECT_EQ(test::readFile(dir.file("Old.xlsx")), before);
  }
}

}  // namespace
}  // namespace ratedesk
