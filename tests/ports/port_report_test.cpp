// The names the port table lacks, as the OOCL and HSUD conversions read them:
// ratedesk-cli ports on the golden sheets, its failures beside convert's, and
// the details of the desktop's mismatch warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "carriers/hsud.h"
#include "carriers/oocl.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

const std::string kOoclTable = "tests/oocl/port_codes.xlsx";
const std::string kHsudTable = "tests/hsud/port_codes.xlsx";

struct ReportCase {
  const char* carrier;
  std::string sheet;  // in the source tree
  std::string table;  // in the source tree
  std::string json;   // what ports prints, without its line break
};

const std::vector<ReportCase>& reportCases() {
  static const std::vector<ReportCase> cases = {
      // ATLANTIS on two lines of rows 4 and 5; the number 12345 in B8 is red
      // but names nothing; the destinations are not port-table names.
      {"oocl", "tests/oocl/golden/mismatches/input.xlsx", kOoclTable,
       R"({"file_name":"input","pol_mismatches":9,"pod_mismatches":12,"unmatched":[)"
       R"({"name":"ATLANTIS","cells":["B4"],"red_lines":6,"suggestions":[]}]})"},
      // Read directly, from the merged cell B5:B7 and from the row before;
      // two missing names in one text; the repeated SHANGHAI row left out.
      {"oocl", "tests/ports/fixtures/oocl_merged_misses.xlsx", kOoclTable,
       R"({"file_name":"oocl_merged_misses","pol_mismatches":27,"pod_mismatches":0,"unmatched":[)"
       R"({"name":"SHANGHIA","cells":["B4"],"red_lines":3,"suggestions":[)"
       R"({"name":"SHANGHAI","code":"CNSHA","row":2},{"name":"shanghai","code":"XXLOW","row":9}]},)"
       R"({"name":"ATLANTIS","cells":["B5","B8"],"red_lines":18,"suggestions":[]},)"
       R"({"name":"HO CHI MINH","cells":["B10"],"red_lines":3,"suggestions":[]},)"
       R"({"name":"LEMURIA","cells":["B10"],"red_lines":3,"suggestions":[]}]})"},
      {"oocl", "tests/oocl/golden/origin_ranges/input.xlsx", kOoclTable,
       R"({"file_name":"input","pol_mismatches":0,"pod_mismatches":0,"unmatched":[]})"},
      // Names as looked up (case and trailing blanks of the table count); a
      // number code stays a number.
      {"hsud", "tests/hsud/golden/both_counts/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":5,"pod_mismatches":3,"unmatched":[)"
       R"({"name":"Atlantis","cells":["H10","H13"],"red_lines":4,"suggestions":[]},)"
       R"({"name":"Lemuria","cells":["M10"],"red_lines":2,"suggestions":[]},)"
       R"({"name":"busan","cells":["H11"],"red_lines":1,"suggestions":[{"name":"Busan","code":"K1","row":2}]},)"
       R"({"name":"Hobart","cells":["M12"],"red_lines":1,"suggestions":[{"name":"Hobart ","code":"AUHBA","row":8}]}]})"},
      {"hsud", "tests/hsud/golden/both_counts/input.xls", kHsudTable,
       R"({"file_name":"input","pol_mismatches":5,"pod_mismatches":3,"unmatched":[)"
       R"({"name":"Atlantis","cells":["H10","H13"],"red_lines":4,"suggestions":[]},)"
       R"({"name":"Lemuria","cells":["M10"],"red_lines":2,"suggestions":[]},)"
       R"({"name":"busan","cells":["H11"],"red_lines":1,"suggestions":[{"name":"Busan","code":"K1","row":2}]},)"
       R"({"name":"Hobart","cells":["M12"],"red_lines":1,"suggestions":[{"name":"Hobart ","code":"AUHBA","row":8}]}]})"},
      // Full-width punctuation is part of a name; folded, its words are found.
      {"hsud", "tests/hsud/golden/line_breaks_and_full_width/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":1,"pod_mismatches":1,"unmatched":[)"
       "{\"name\":\"North Asia\xEF\xBC\x9A" R"(Busan","cells":["H12"],"red_lines":1,"suggestions":[)"
       R"({"name":"Busan","code":"K1","row":2}]},)"
       "{\"name\":\"Brisbane\xEF\xBC\x88" "direct\xEF\xBC\x89" R"(","cells":["M14"],"red_lines":1,"suggestions":[)"
       R"({"name":"Brisbane","code":"AUBNE","row":5}]}]})"},
      // An empty port cell looks up the empty name.
      {"hsud", "tests/hsud/golden/empty_pol/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":3,"pod_mismatches":1,"unmatched":[)"
       R"({"name":"","cells":["H10","H11","M12"],"red_lines":4,"suggestions":[]}]})"},
      {"hsud", "tests/hsud/golden/empty_pol_empty_name_row/input.xlsx", "tests/hsud/port_codes_empty_name.xlsx",
       R"({"file_name":"input","pol_mismatches":0,"pod_mismatches":0,"unmatched":[]})"},
      // A blank destination cell names the empty name; Atlantis in H14 has
      // no destination, so its row writes no line and marks nothing.
      {"hsud", "tests/hsud/golden/pod_single_and_empty/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":0,"pod_mismatches":2,"unmatched":[)"
       R"({"name":"","cells":["M13"],"red_lines":2,"suggestions":[]}]})"},
      // The codes found before the miss are lines of the row all the same.
      {"hsud", "tests/hsud/golden/pol_miss_after_found/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":6,"pod_mismatches":0,"unmatched":[)"
       R"({"name":"Atlantis","cells":["H10"],"red_lines":6,"suggestions":[]}]})"},
  };
  return cases;
}

TEST(PortsCommand, GoldenSheets) {
  for (const ReportCase& c : reportCases()) {
    SCOPED_TRACE(c.sheet);
    test::ScratchDir dir;
    const fs::path sheet = dir.path() / fs::path(c.sheet).filename();
    fs::copy_file(test::sourcePath(c.sheet), sheet);
    const CliRun run = test::runCli({"ports", c.carrier, sheet.string(), "--port-codes", test::sourcePath(c.table)});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.json + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{sheet.filename().string()});  // nothing written
  }
}

// A sheet or table that cannot be read fails as the conversion fails, with
// the same reason, and leaves the folder as it was.
TEST(PortsCommand, FailsAsConvertFails) {
  struct Case {
    const char* carrier;
    std::string sheet;  // copied into the folder as Rates.xlsx; "" for none
    std::string table;  // --port-codes; "" for the working directory's (there is none)
  };
  const Case cases[] = {
      {"oocl", "", test::sourcePath(kOoclTable)},                                                   // no sheet
      {"oocl", "tests/oocl/golden/mismatches/input.xlsx", ""},                                      // no table
      {"oocl", "tests/oocl/golden/no_header/input.xlsx", test::sourcePath(kOoclTable)},
      {"oocl", "tests/oocl/golden/no_sb_rates_sheet/input.xlsx", test::sourcePath(kOoclTable)},
      {"oocl", "tests/oocl/golden/mismatches/input.xlsx", test::sourcePath("tests/oocl/port_tables/four_columns.xlsx")},
      {"hsud", "", test::sourcePath(kHsudTable)},
      {"hsud", "tests/hsud/golden/both_counts/input.xlsx", ""},
      {"hsud", "tests/hsud/golden/no_pol/input.xlsx", test::sourcePath(kHsudTable)},
      {"hsud", "tests/hsud/golden/number_in_pol/input.xlsx", test::sourcePath(kHsudTable)},
      {"hsud", "tests/hsud/golden/both_counts/input.xlsx", test::sourcePath("tests/oocl/port_tables/number_name.xlsx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.carrier) + " " + c.sheet + " " + c.table);
    test::ScratchDir dir;
    if (!c.sheet.empty()) fs::copy_file(test::sourcePath(c.sheet), dir.file("Rates.xlsx"));
    std::vector<std::string> tail = {"Rates.xlsx"};
    if (!c.table.empty()) tail.insert(tail.end(), {"--port-codes", c.table});
    std::vector<std::string> ports = {"ports", c.carrier};
    std::vector<std::string> convert = {"convert", c.carrier};
    ports.insert(ports.end(), tail.begin(), tail.end());
    convert.insert(convert.end(), tail.begin(), tail.end());

    const std::vector<std::string> before = test::filesIn(dir.path());
    const CliRun report = test::runCli(ports, dir.path().string());
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_EQ(report.out, "");
    EXPECT_TRUE(report.err.starts_with("ratedesk-cli: ")) << report.err;
    EXPECT_EQ(test::filesIn(dir.path()), before);
    const CliRun converted = test::runCli(convert, dir.path().string());
    EXPECT_EQ(converted.exitCode, 1);
    EXPECT_EQ(report.err, converted.err);
  }
}

TEST(PortsCommand, UsageErrors) {
  const std::string table = test::sourcePath(kOoclTable);
  const std::vector<std::vector<std::string>> cases = {
      {"ports"},
      {"ports", "hyundai", "a.xlsx"},
      {"ports", "oocl"},
      {"ports", "oocl", "a.xlsx", "b.xlsx"},
      {"ports", "hsud", "a.xlsx", "--port-codes"},
      {"ports", "hsud", "a.xlsx", "--csv"},
  };
  for (const std::vector<std::string>& args : cases) {
    const CliRun run = test::runCli(args);
    EXPECT_EQ(run.exitCode, 2) << args.size();
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ratedesk-cli --help"), std::string::npos) << run.err;
  }
}

// ---- the warning's details ----------------------------------------------------

TEST(MismatchDetails, ReachTheDeskWithTheWarning) {
  struct Case {
    ConversionSummary (*job)();
    std::string sheet;
    std::string table;
    std::string details;
  };
  const Case cases[] = {
      {Excel_OOCL, "tests/ports/fixtures/oocl_merged_misses.xlsx", kOoclTable,
       "\"SHANGHIA\" in B4 (3 rate lines): perhaps \"SHANGHAI\" (CNSHA, row 2) or \"shanghai\" (XXLOW, row 9)\n"
       "\"ATLANTIS\" in B5, B8 (18 rate lines): nothing close in the port table\n"
       "\"HO CHI MINH\" in B10 (3 rate lines): nothing close in the port table\n"
       "\"LEMURIA\" in B10 (3 rate lines): nothing close in the port table"},
      {Excel_HSUD_Dizazid, "tests/hsud/golden/both_counts/input.xlsx", kHsudTable,
       "\"Atlantis\" in H10, H13 (4 rate lines): nothing close in the port table\n"
       "\"Lemuria\" in M10 (2 rate lines): nothing close in the port table\n"
       "\"busan\" in H11 (1 rate line): perhaps \"Busan\" (K1, row 2)\n"
       "\"Hobart\" in M12 (1 rate line): perhaps \"Hobart \" (AUHBA, row 8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    test::ScratchDir dir;
    fs::copy_file(test::sourcePath(c.sheet), dir.file("Rates.xlsx"));
    ScopedPortTablePath table(test::sourcePath(c.table));
    ScriptedDesk desk({dir.file("Rates.xlsx")});
    ScopedDesk installed(desk);
    c.job();
    ASSERT_EQ(desk.events().size(), 3u);
    const DeskEvent& warning = desk.events()[1];
    EXPECT_EQ(warning.kind, DeskEvent::Kind::Warning);
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.details, c.details);
    EXPECT_EQ(desk.events()[2].details, "");
  }
}

TEST(MismatchDetails, NoneWhenNoPortNameIsMissing) {
  // Only a destination that the destination table lacks: the plain warning.
  test::ScratchDir dir;
  fs::copy_file(test::sourcePath("tests/ports/fixtures/oocl_destination_misses.xlsx"), dir.file("Rates.xlsx"));
  ScopedPortTablePath table(test::sourcePath(kOoclTable));
  ScriptedDesk desk({dir.file("Rates.xlsx")});
  ScopedDesk installed(desk);
  Excel_OOCL();
  EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{"open Select OOCL excel file @ /",
                                                         "warning Warning: 3 POD mismatches found",
                                                         "information Process Status: Process Completed"}));
  EXPECT_EQ(desk.events()[1].details, "");
}

TEST(MismatchDetails, TextOfManyCellsAndSuggestions) {
  UnmatchedPort many{"Busan ", {}, 1, {}};
  for (int row = 1; row <= 10; ++row) many.cells.push_back("H" + std::to_string(row));
  many.suggestions = {{"BUSAN", Value::text("KRPUS"), 12}, {"busan", Value::number(4001), 40},
                      {"Bu San", Value::text(""), 41}};
  const UnmatchedPort two{"Kobe", {"M3"}, 2, {{"KOBE", Value::text("JPUKB"), 7}, {"KOBE-PORT", Value::text("JPX"), 8}}};
  EXPECT_EQ(unmatchedPortsText({many, two}),
            "\"Busan \" in H1, H2, H3, H4, H5, H6, H7, H8 and 2 more cells (1 rate line): "
            "perhaps \"BUSAN\" (KRPUS, row 12), \"busan\" (4001.0, row 40) or \"Bu San\" (, row 41)\n"
            "\"Kobe\" in M3 (2 rate lines): perhaps \"KOBE\" (JPUKB, row 7) or \"KOBE-PORT\" (JPX, row 8)");
  EXPECT_EQ(unmatchedPortsText({}), "");
}

TEST(MismatchDetails, ARowWhoseCodeCannotBeWrittenIsNeverSuggested) {
  // Row 1's code is an error value of a newer Excel, without a code to write.
  const PortTable table({Value::uncodedError("#SPILL!", 0, 0), Value::text("K1"), Value::text("K2")},
                        {Value::text("BUSAN"), Value::text("busan"), Value::text("Bu-San")});
  PortMisses misses;
  misses.note({"Busan "}, 9, 7, 2);
  const std::vector<UnmatchedPort> ports = unmatchedPorts(misses, table);
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(unmatchedPortsText(ports),
            "\"Busan \" in H10 (2 rate lines): perhaps \"busan\" (K1, row 2) or \"Bu-San\" (K2, row 3)");
}

TEST(PortMisses, EachNameOnceATextEachCellOnceAName) {
  PortMisses misses;
  misses.note({"ATLANTIS", "LEMURIA", "ATLANTIS"}, 3, 1, 3);  // B4: a name twice in one text counts once
  misses.note({"ATLANTIS"}, 3, 1, 6);                         // B4 again, for a row inheriting it
  misses.note({"ATLANTIS"}, 7, 1, 3);                         // B8
  misses.note({}, 9, 1, 3);                                   // a red text without a missing name
  ASSERT_EQ(misses.misses().size(), 2u);
  EXPECT_EQ(misses.misses()[0].name, "ATLANTIS");
  EXPECT_EQ(misses.misses()[0].cells, (std::vector<std::string>{"B4", "B8"}));
  EXPECT_EQ(misses.misses()[0].redLines, 12);
  EXPECT_EQ(misses.misses()[1].name, "LEMURIA");
  EXPECT_EQ(misses.misses()[1].cells, std::vector<std::string>{"B4"});
  EXPECT_EQ(misses.misses()[1].redLines, 3);
}

}  // namespace
}  // namespace ratedesk
