// The names the port table lacks, as the OOCL and HSUD conversions read them:
// ratedesk-cli ports on the golden sheets, its failures beside convert's, and
// the details of the desktop's mismatch warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "carriers/hsud.h"
#include "carriers/oocl.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/writing/output_book.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

// Both table paths are relative to the source tree and go through test::sourcePath where they are
// used. The rows and codes in the expected strings come from these workbooks: SHANGHAI must stay
// in row 2 of this one and "Busan" in row 2 of the next. Moving or inserting a row there breaks
// the expectations throughout this suite.
const std::string kOoclTable = "tests/oocl/port_codes.xlsx";
const std::string kHsudTable = "tests/hsud/port_codes.xlsx";

// Shared by the .xlsx and .xls form of one sheet; both print "input" because file_name drops the
// extension. The counts are sums of red_lines by column: H gives 4 + 1 = 5 POL and M gives 2 + 1 =
// 3 POD. Names stand in the order they are first met, row by row, so Lemuria in M10 comes before
// busan in H11. Unlike the oocl reports, the hsud ones have no unknown_destinations key.
const std::string kBothCounts =
    R"({"file_name":"input","pol_mismatches":5,"pod_mismatches":3,"unmatched":[)"
    R"({"name":"Atlantis","text":"Atlantis","cells":["H10","H13"],"red_lines":4,"suggestions":[],)"
    R"("fix":"add Atlantis to port_codes.xlsx"},)"
    R"({"name":"Lemuria","text":"Lemuria","cells":["M10"],"red_lines":2,"suggestions":[],)"
    R"("fix":"add Lemuria to port_codes.xlsx"},)"
    R"({"name":"busan","text":"busan","cells":["H11"],"red_lines":1,"suggestions":[)"
    R"({"name":"Busan","code":"K1","row":2,"alias":null}],"fix":"row 2 reads \"Busan\""},)"
    R"({"name":"Hobart","text":"Hobart","cells":["M12"],"red_lines":1,"suggestions":[)"
    R"({"name":"Hobart ","code":"AUHBA","row":8,"alias":null}],"fix":"row 8 reads \"Hobart \""}],"alias_warning":null})";

// One run of the ports command and its exact output. The json must agree with the sheet's file
// name, since file_name is printed from it.
struct ReportCase {
  const char* carrier;
  std::string sheet;  // in the source tree
  std::string table;  // in the source tree
  std::string json;   // what ports prints, without its line break
};

// The table is a function-local static, built on the first call and returned by reference, so the
// strings it holds stay valid while a test walks them.
const std::vector<ReportCase>& reportCases() {
  // Pieces with non-ASCII text are ordinary literals because a raw literal would keep \xC3 as four
  // characters. Some break off right after a hex escape: in "\x9A" followed by "Busan" the B is
  // itself a hex digit and would be read into the escape if both stood in one literal. The listed
  // red_lines need not add up to pol_mismatches: in the first case ATLANTIS has 6 of 9, as a red
  // cell that names nothing adds to the total without an entry.
  static const std::vector<ReportCase> cases = {
      // ATLANTIS on two lines of rows 4 and 5; the number 12345 in B8 is red
      // but names nothing; the destinations are not port-table names but
      // texts the destination table lacks.
      {"oocl", "tests/oocl/golden/mismatches/input.xlsx", kOoclTable,
       R"({"file_name":"input","pol_mismatches":9,"pod_mismatches":12,"unmatched":[)"
       R"({"name":"ATLANTIS","text":"Atlantis","cells":["B4"],"red_lines":6,"suggestions":[],)"
       R"("fix":"add ATLANTIS to port_codes.xlsx"}],)"
       R"("unknown_destinations":[{"text":"Sydney","cells":["C5"],"red_lines":3},)"
       R"({"text":"Adl & Fre ","cells":["C7"],"red_lines":3},{"text":"5.0","cells":["C9"],"red_lines":6}],)"
       R"("alias_warning":null})"},
      // Read directly, from the merged cell B5:B7 and from the row before;
      // two missing names in one text; the repeated SHANGHAI row left out.
      {"oocl", "tests/ports/fixtures/oocl_merged_misses.xlsx", kOoclTable,
       R"({"file_name":"oocl_merged_misses","pol_mismatches":27,"pod_mismatches":0,"unmatched":[)"
       R"({"name":"SHANGHIA","text":"Shanghia","cells":["B4"],"red_lines":3,"suggestions":[)"
       R"({"name":"SHANGHAI","code":"CNSHA","row":2,"alias":null},{"name":"shanghai","code":"XXLOW","row":9,"alias":null}],)"
       R"("fix":"row 2 reads \"SHANGHAI\""},)"
       R"({"name":"ATLANTIS","text":"Atlantis","cells":["B5","B8"],"red_lines":18,"suggestions":[],)"
       R"("fix":"add ATLANTIS to port_codes.xlsx"},)"
       R"({"name":"HO CHI MINH","text":"Ho Chi Minh","cells":["B10"],"red_lines":3,"suggestions":[],)"
       R"("fix":"add HO CHI MINH to port_codes.xlsx"},)"
       R"({"name":"LEMURIA","text":"Lemuria","cells":["B10"],"red_lines":3,"suggestions":[],)"
       R"("fix":"add LEMURIA to port_codes.xlsx"}],"unknown_destinations":[],"alias_warning":null})"},
      // The key beside the cell's text: an accented letter skipped, a
      // full-width name with no letters to look up; two letters swapped.
      {"oocl", "tests/ports/fixtures/oocl_cell_texts.xlsx", kOoclTable,
       R"({"file_name":"oocl_cell_texts","pol_mismatches":12,"pod_mismatches":9,"unmatched":[)"
       "{\"name\":\"ITAJA\",\"text\":\"Itaja\xC3\xAD\",\"cells\":[\"B4\"],\"red_lines\":3,\"suggestions\":[],"
       R"("fix":"add ITAJA to port_codes.xlsx"},)"
       "{\"name\":\"\",\"text\":\"\xEF\xBC\xAE\xEF\xBC\xA9\xEF\xBC\xAE\xEF\xBC\xA7\xEF\xBC\xA2\xEF\xBC\xAF\","
       R"("cells":["B5"],"red_lines":3,"suggestions":[],"fix":"no letters to look up"},)"
       R"({"name":"NINGOB","text":"Ningob","cells":["B6"],"red_lines":3,"suggestions":[)"
       R"({"name":"NINGBO","code":"CNNGB","row":3,"alias":null}],"fix":"row 3 reads \"NINGBO\""},)"
       R"({"name":"AMOY","text":"Amoy","cells":["B7"],"red_lines":3,"suggestions":[],)"
       R"("fix":"add AMOY to port_codes.xlsx"}],)"
       R"("unknown_destinations":[{"text":"Auckland","cells":["C7","C8"],"red_lines":6},)"
       R"({"text":"Brisbane","cells":["C9"],"red_lines":3}],"alias_warning":null})"},
      // Cells that spell a missing name differently: every spelling with its cells.
      {"oocl", "tests/ports/fixtures/oocl_shared_keys.xlsx", kOoclTable,
       R"({"file_name":"oocl_shared_keys","pol_mismatches":15,"pod_mismatches":0,"unmatched":[)"
       "{\"name\":\"ITAJA\",\"text\":\"Itaja\xC3\xAD\",\"cells\":[\"B4\",\"B5\",\"B6\"],\"red_lines\":9,"
       "\"texts\":[{\"text\":\"Itaja\xC3\xAD\",\"cells\":[\"B4\",\"B6\"]},"
       "{\"text\":\"ITAJA\xC3\x8D\",\"cells\":[\"B5\"]}],"
       R"("suggestions":[],"fix":"add ITAJA to port_codes.xlsx"},)"
       R"({"name":"ATLANTIS","text":"atlantis","cells":["B7","B8"],"red_lines":6,)"
       R"("texts":[{"text":"atlantis","cells":["B7"]},{"text":"Atlantis","cells":["B8"]}],)"
       R"("suggestions":[],"fix":"add ATLANTIS to port_codes.xlsx"}],"unknown_destinations":[],"alias_warning":null})"},
      {"oocl", "tests/oocl/golden/origin_ranges/input.xlsx", kOoclTable,
       R"({"file_name":"input","pol_mismatches":0,"pod_mismatches":0,"unmatched":[],"unknown_destinations":[],)"
       R"("alias_warning":null})"},
      // Names as looked up (case and trailing blanks of the table count); a
      // number code stays a number.
      {"hsud", "tests/hsud/golden/both_counts/input.xlsx", kHsudTable, kBothCounts},
      {"hsud", "tests/hsud/golden/both_counts/input.xls", kHsudTable, kBothCounts},
      // Full-width punctuation is part of a name; folded, its words are found.
      {"hsud", "tests/hsud/golden/line_breaks_and_full_width/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":1,"pod_mismatches":1,"unmatched":[)"
       "{\"name\":\"North Asia\xEF\xBC\x9A"
       "Busan\",\"text\":\"North Asia\xEF\xBC\x9A"
       R"(Busan","cells":["H12"],)"
       R"("red_lines":1,"suggestions":[{"name":"Busan","code":"K1","row":2,"alias":null}],"fix":"row 2 reads \"Busan\""},)"
       "{\"name\":\"Brisbane\xEF\xBC\x88"
       "direct\xEF\xBC\x89\",\"text\":\"Brisbane\xEF\xBC\x88"
       "direct\xEF\xBC\x89"
       R"(","cells":["M14"],"red_lines":1,"suggestions":[{"name":"Brisbane","code":"AUBNE","row":5,"alias":null}],)"
       R"("fix":"row 5 reads \"Brisbane\""}],"alias_warning":null})"},
      // An empty port cell looks up the empty name.
      {"hsud", "tests/hsud/golden/empty_pol/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":3,"pod_mismatches":1,"unmatched":[)"
       R"({"name":"","text":"","cells":["H10","H11","M12"],"red_lines":4,"suggestions":[],)"
       R"("fix":"no letters to look up"}],"alias_warning":null})"},
      {"hsud", "tests/hsud/golden/empty_pol_empty_name_row/input.xlsx", "tests/hsud/port_codes_empty_name.xlsx",
       R"({"file_name":"input","pol_mismatches":0,"pod_mismatches":0,"unmatched":[],"alias_warning":null})"},
      // A blank destination cell names the empty name; Atlantis in H14 has
      // no destination, so its row writes no line and marks nothing.
      {"hsud", "tests/hsud/golden/pod_single_and_empty/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":0,"pod_mismatches":2,"unmatched":[)"
       R"({"name":"","text":"","cells":["M13"],"red_lines":2,"suggestions":[],"fix":"no letters to look up"}],)"
       R"("alias_warning":null})"},
      // The codes found before the miss are lines of the row all the same.
      {"hsud", "tests/hsud/golden/pol_miss_after_found/input.xlsx", kHsudTable,
       R"({"file_name":"input","pol_mismatches":6,"pod_mismatches":0,"unmatched":[)"
       R"({"name":"Atlantis","text":"Atlantis","cells":["H10"],"red_lines":6,"suggestions":[],)"
       R"("fix":"add Atlantis to port_codes.xlsx"}],"alias_warning":null})"},
  };
  return cases;
}

// Compares standard output byte for byte, so key order, spacing and number format are part of what
// is fixed here. Finding mismatches is a success for this command: the exit code is 0 whether or
// not names are missing.
TEST(PortsCommand, GoldenSheets) {
  for (const ReportCase& c : reportCases()) {
    SCOPED_TRACE(c.sheet);
    // A fresh folder for each case, so that the listing at the end can show a stray output file.
    test::ScratchDir dir;
    // The copy keeps the source's file name, because the report prints its stem and the .xls case
    // needs its own extension.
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
  // Unlike in ReportCase, the table here has already gone through sourcePath. The command runs
  // with the scratch folder as its working directory, where a path relative to the source tree
  // would not resolve.
  struct Case {
    const char* carrier;
    std::string sheet;  // copied into the folder as Rates.xlsx; "" for none
    std::string table;  // --port-codes; "" for the working directory's (there is none)
  };
  // Each carrier is tried with no sheet, with no table, with sheets whose content is refused and
  // with a table that is refused. Where one input is meant to fail the other is a good one, so
  // that a single reason is reported.
  const Case cases[] = {
      {"oocl", "", test::sourcePath(kOoclTable)},               // no sheet
      {"oocl", "tests/oocl/golden/mismatches/input.xlsx", ""},  // no table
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
    // Whatever its source, the sheet gets one fixed name, so both commands can be given the same
    // relative argument. With no sheet the argument still names Rates.xlsx, which then does not
    // exist.
    if (!c.sheet.empty()) fs::copy_file(test::sourcePath(c.sheet), dir.file("Rates.xlsx"));
    // The arguments after the carrier are built once and appended to both command lines. The two
    // runs must differ in the verb alone, or comparing their error texts would mean nothing.
    std::vector<std::string> tail = {"Rates.xlsx"};
    if (!c.table.empty()) tail.insert(tail.end(), {"--port-codes", c.table});
    std::vector<std::string> ports = {"ports", c.carrier};
    std::vector<std::string> convert = {"convert", c.carrier};
    ports.insert(ports.end(), tail.begin(), tail.end());
    convert.insert(convert.end(), tail.begin(), tail.end());

    // The listing is taken after the sheet is copied and before either command runs, so it holds
    // just the inputs.
    const std::vector<std::string> before = test::filesIn(dir.path());
    // ports runs before convert, so the folder check below sees what ports did and nothing that
    // convert may have left.
    const CliRun report = test::runCli(ports, dir.path().string());
    EXPECT_EQ(report.exitCode, 1);
    EXPECT_EQ(report.out, "");
    // Checked apart from the comparison with convert, which two empty messages would also pass.
    EXPECT_TRUE(report.err.starts_with("ratedesk-cli: ")) << report.err;
    EXPECT_EQ(test::filesIn(dir.path()), before);
    const CliRun converted = test::runCli(convert, dir.path().string());
    EXPECT_EQ(converted.exitCode, 1);
    // Holds the wording of both commands together: changing an error text for one of them alone
    // fails here, although no message is spelt out in the test.
    EXPECT_EQ(report.err, converted.err);
  }
}

// Exit code 2 marks a bad command line, as against 1 for input that cannot be read. The named
// sheets are not created, so these cases also show that the arguments are checked before a file is
// opened; a failed read would give 1.
TEST(PortsCommand, UsageErrors) {
  const std::string table = test::sourcePath(kOoclTable);
  // In order: no carrier, a carrier that is not known, no sheet, two sheets, an option without its
  // value, and an option ports does not take.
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
    // The message must point to the help text; the rest of its wording is left free.
    EXPECT_NE(run.err.find("ratedesk-cli --help"), std::string::npos) << run.err;
  }
}

// ---- the warning's details ----------------------------------------------------

TEST(MismatchDetails, ReachTheDeskWithTheWarning) {
  // The headline and the details are separate fields: the headline has the totals, the details
  // name the cells. The conversions take no arguments, so the sheet and the table have to reach
  // them through the desk and the table path installed in the loop.
  struct Case {
    ConversionSummary (*job)();
    std::string sheet;
    std::string table;
    std::string warning;
    std::string details;
  };
  // The headline puts POD before POL while the details put ports of loading first. In the second
  // case 4 names of 3 lines make the 12 POL, and 6 + 3 the 9 POD. "looked up as" appears where the
  // key differs from the cell's text: the OOCL keys are upper case, so "Atlantis" shows ATLANTIS,
  // while the HSUD key of "Atlantis" is the text itself and the phrase is left out.
  const Case cases[] = {
      // Every list under its heading, for both carriers.
      {Excel_OOCL, "tests/ports/fixtures/oocl_merged_misses.xlsx", kOoclTable, "27 POL mismatches found",
       "Ports of loading not in port_codes.xlsx:\n"
       "\"Shanghia\" in B4 (3 rate lines), looked up as \"SHANGHIA\": row 2 reads \"SHANGHAI\" (CNSHA), "
       "or perhaps row 9 \"shanghai\" (XXLOW)\n"
       "\"Atlantis\" in B5, B8 (18 rate lines), looked up as \"ATLANTIS\": nothing close in the port table; "
       "add ATLANTIS to port_codes.xlsx\n"
       "\"Ho Chi Minh\" in B10 (3 rate lines), looked up as \"HO CHI MINH\": nothing close in the port table; "
       "add HO CHI MINH to port_codes.xlsx\n"
       "\"Lemuria\" in B10 (3 rate lines), looked up as \"LEMURIA\": nothing close in the port table; "
       "add LEMURIA to port_codes.xlsx"},
      // The unknown destinations under their own heading; the headline as ever.
      {Excel_OOCL, "tests/ports/fixtures/oocl_cell_texts.xlsx", kOoclTable,
       "9 POD mismatches and 12 POL mismatches found",
       "Ports of loading not in port_codes.xlsx:\n"
       "\"Itaja\xC3\xAD\" in B4 (3 rate lines), looked up as \"ITAJA\": nothing close in the port table; "
       "add ITAJA to port_codes.xlsx\n"
       "\"\xEF\xBC\xAE\xEF\xBC\xA9\xEF\xBC\xAE\xEF\xBC\xA7\xEF\xBC\xA2\xEF\xBC\xAF\" in B5 (3 rate lines), "
       "looked up as \"\": no letters to look up\n"
       "\"Ningob\" in B6 (3 rate lines), looked up as \"NINGOB\": row 3 reads \"NINGBO\" (CNNGB)\n"
       "\"Amoy\" in B7 (3 rate lines), looked up as \"AMOY\": nothing close in the port table; "
       "add AMOY to port_codes.xlsx\n"
       "\n"
       "Destinations not in the destination table:\n"
       "\"Auckland\" in C7, C8 (6 rate lines)\n"
       "\"Brisbane\" in C9 (3 rate lines)"},
      {Excel_OOCL, "tests/ports/fixtures/oocl_shared_keys.xlsx", kOoclTable, "15 POL mismatches found",
       "Ports of loading not in port_codes.xlsx:\n"
       "\"Itaja\xC3\xAD\" in B4, B6; \"ITAJA\xC3\x8D\" in B5 (9 rate lines), looked up as \"ITAJA\": "
       "nothing close in the port table; add ITAJA to port_codes.xlsx\n"
       "\"atlantis\" in B7; \"Atlantis\" in B8 (6 rate lines), looked up as \"ATLANTIS\": "
       "nothing close in the port table; add ATLANTIS to port_codes.xlsx"},
      {Excel_OOCL, "tests/ports/fixtures/oocl_destination_misses.xlsx", kOoclTable, "3 POD mismatches found",
       "Destinations not in the destination table:\n\"Auckland\" in C5 (3 rate lines)"},
      {Excel_HSUD_Dizazid, "tests/hsud/golden/both_counts/input.xlsx", kHsudTable,
       "3 POD mismatches and 5 POL mismatches found",
       "Ports of loading not in port_codes.xlsx:\n"
       "\"Atlantis\" in H10, H13 (4 rate lines): nothing close in the port table; add Atlantis to port_codes.xlsx\n"
       "\"busan\" in H11 (1 rate line): row 2 reads \"Busan\" (K1)\n"
       "\n"
       "Ports of destination not in port_codes.xlsx:\n"
       "\"Lemuria\" in M10 (2 rate lines): nothing close in the port table; add Lemuria to port_codes.xlsx\n"
       "\"Hobart\" in M12 (1 rate line): row 8 reads \"Hobart \" (AUHBA)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    test::ScratchDir dir;
    fs::copy_file(test::sourcePath(c.sheet), dir.file("Rates.xlsx"));
    // The table path and the desk must both be in place before the job runs, as it has no other
    // way to get them. The desk is declared before the object that installs it: locals are
    // destroyed in reverse order, so the desk outlives its installation.
    ScopedPortTablePath table(test::sourcePath(c.table));
    ScriptedDesk desk({dir.file("Rates.xlsx")});
    ScopedDesk installed(desk);
    c.job();
    // An ASSERT rather than an EXPECT, because the lines below index events 1 and 2 and must not
    // run on a shorter list.
    ASSERT_EQ(desk.events().size(), 3u);
    const DeskEvent& warning = desk.events()[1];
    EXPECT_EQ(warning.kind, DeskEvent::Kind::Warning);
    EXPECT_EQ(warning.title, "Warning");
    EXPECT_EQ(warning.text, c.warning);
    EXPECT_EQ(warning.details, c.details);
    // The details belong to the warning and are not repeated in the event that follows it.
    EXPECT_EQ(desk.events()[2].details, "");
  }
}

// ---- the alias table ------------------------------------------------------------

// port_aliases.xlsx beside the port table, in each of its states; an alias
// only ever makes a suggestion, never a match.
TEST(PortAliases, SuggestOnlyAndNeverFail) {
  // Served and Incomplete are workbooks that differ in rows 1 and 3; Garbage is a file that is no
  // workbook, and Folder a directory bearing the file's name. None leaves nothing at the path,
  // which is the one state that is silent without serving an alias.
  enum class Aliases { None, Served, Garbage, Folder, Incomplete };
  struct Case {
    Aliases aliases;
    std::string amoy;     // the details line of "Amoy"
    std::string warning;  // the last paragraph of the details, "" for none
  };
  // The same sheet gives this line or the one below. "Amoy" shares nothing with XIAMEN that a
  // likeness of letters would find, so a suggestion for it shows that the alias row was used.
  const std::string nothing =
      "\"Amoy\" in B7 (3 rate lines), looked up as \"AMOY\": nothing close in the port table; "
      "add AMOY to port_codes.xlsx";
  const std::string viaAlias =
      "\"Amoy\" in B7 (3 rate lines), looked up as \"AMOY\": row 4 reads \"XIAMEN\" (CNXMN), which "
      "port_aliases.xlsx row 2 gives for \"Amoy\"";
  // The expected warning is a prefix. For Garbage and Folder it stops after the colon, so the
  // reason that follows is not fixed. For Incomplete, row 1 lacks its name in A and row 3 its name
  // in B, hence "rows 1, 3", while row 2 between them still serves.
  const Case cases[] = {
      {Aliases::None, nothing, ""},
      {Aliases::Served, viaAlias,
       "port_aliases.xlsx row 3 names in B no port of port_codes.xlsx: those rows served no suggestion"},
      {Aliases::Garbage, nothing, "port_aliases.xlsx could not be read, so no alias served: "},
      {Aliases::Folder, nothing, "port_aliases.xlsx could not be read, so no alias served: "},
      {Aliases::Incomplete, viaAlias,
       "port_aliases.xlsx rows 1, 3 need a name in A and one in B: those rows served no suggestion"},
  };
  for (const Case& c : cases) {
    // A scoped enum has no stream output, so the trace shows its number: 0 for None up to 4 for
    // Incomplete.
    SCOPED_TRACE(static_cast<int>(c.aliases));
    test::ScratchDir dir;
    // The port table is copied too, because the alias file is looked for in the folder of the port
    // table; using the one in the source tree would mean writing beside it.
    fs::copy_file(test::sourcePath(kOoclTable), dir.file("port_codes.xlsx"));
    fs::copy_file(test::sourcePath("tests/ports/fixtures/oocl_cell_texts.xlsx"), dir.file("Rates.xlsx"));
    const std::string aliases = dir.file("port_aliases.xlsx");
    // Rows and columns count from 1 here, so (2, 1) is A2 and (2, 2) is B2. Row 2 is the same in
    // both states, and the warnings quote these row numbers.
    if (c.aliases == Aliases::Served || c.aliases == Aliases::Incomplete) {
      OutputBook book;
      book.set(1, 1, Value::text(c.aliases == Aliases::Served ? "Sheet name" : ""));
      book.set(1, 2, Value::text(c.aliases == Aliases::Served ? "SHANGHAI" : "NINGBO"));  // a heading is an alias too
      book.set(2, 1, Value::text("Amoy"));
      book.set(2, 2, Value::text("Xiamen"));  // found by its compact form
      book.set(3, 1, Value::text("Keelung"));
      book.set(3, 2, Value::text(c.aliases == Aliases::Served ? "KEELUNG" : ""));
      book.save(aliases);
    } else if (c.aliases == Aliases::Garbage) {
      // The stream is a temporary, closed at the end of this statement, so the text is on disk
      // before the conversion looks for the file.
      std::ofstream(aliases) << "not a workbook";
    } else if (c.aliases == Aliases::Folder) {
      fs::create_directory(aliases);
    }
    ScopedPortTablePath table(dir.file("port_codes.xlsx"));
    ScriptedDesk desk({dir.file("Rates.xlsx")});
    ScopedDesk installed(desk);
    const ConversionSummary summary = Excel_OOCL();
    EXPECT_EQ(summary.polMismatches, 12);  // matching never reads the aliases
    ASSERT_EQ(desk.events().size(), 3u);
    const std::string& details = desk.events()[1].details;
    EXPECT_NE(details.find(c.amoy), std::string::npos) << details;
    // The suggestion from the port table itself must survive in each state: a broken alias file
    // takes away aliases and nothing else.
    EXPECT_NE(details.find("\"Ningob\" in B6 (3 rate lines), looked up as \"NINGOB\": row 3 reads \"NINGBO\" (CNNGB)"),
              std::string::npos)
        << details;
    // Paragraphs are parted by an empty line. This sheet has both missing ports and unknown
    // destinations, so there are at least two paragraphs and the search finds a break; adding 2
    // steps over its two line feeds.
    const std::size_t last = details.rfind("\n\n");
    const std::string tail = details.substr(last + 2);
    // Without a warning the destinations are the last paragraph, which shows that nothing was
    // appended after them.
    if (c.warning.empty()) {
      EXPECT_TRUE(tail.starts_with("Destinations")) << tail;
    } else {
      EXPECT_TRUE(tail.starts_with(c.warning)) << tail;
    }
    // The command line must agree with the desk: the same alias states still exit with 0, and the
    // trouble is told in the report.
    const CliRun run =
        test::runCli({"ports", "oocl", dir.file("Rates.xlsx"), "--port-codes", dir.file("port_codes.xlsx")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Compares two truth values, so it fails both when a warning is lost and when one appears that
    // was not expected.
    EXPECT_EQ(run.out.find("\"alias_warning\":null") != std::string::npos, c.warning.empty()) << run.out;
  }
}

// Builds the entries by hand to reach wordings that the sheets above do not: the cut in a long
// cell list, codes that are numbers or empty, and an alias followed by a further suggestion.
TEST(MismatchDetails, TextOfManyCellsAndSuggestions) {
  UnmatchedPort many{"BUSAN", "Busan ", {}, 1, {}, {}};
  // Ten cells, two more than the text shows: H1 to H8 are listed and H9 and H10 become "and 2 more
  // cells".
  for (int row = 1; row <= 10; ++row) many.cells.push_back("H" + std::to_string(row));
  // The first suggestion is worded "row 12 reads", the later ones follow "or perhaps". The codes
  // cover text, a number, which prints as 4001.0, and an empty text, which leaves "()".
  many.suggestions = {{"BUSAN", Value::text("KRPUS"), 12, std::nullopt, 0},
                      {"busan", Value::number(4001), 40, std::nullopt, 0},
                      {"Bu San", Value::text(""), 41, std::nullopt, 0}};
  // The last two values of a suggestion are the alias spelling and its row in the alias file. The
  // second suggestion has no alias, so its 0 is not printed.
  const UnmatchedPort two{
      "Kobe",
      "Kobe",
      {"M3"},
      2,
      {{"KOBE", Value::text("JPUKB"), 7, "Kobe City", 5}, {"KOBE-PORT", Value::text("JPX"), 8, std::nullopt, 0}},
      {}};
  // Spelt two ways, both equal to the key.
  const UnmatchedPort spelt{"Hobart", "Hobart", {"H4", "H5"}, 2, {}, {{"Hobart", {"H4"}}, {"Hobart", {"H5"}}}};
  // With several spellings listed, the cells are grouped by spelling. Both equal the key, so there
  // is no "looked up as".
  EXPECT_EQ(unmatchedPortsText({spelt}),
            "\"Hobart\" in H4; \"Hobart\" in H5 (2 rate lines): nothing close in the "
            "port table; add Hobart to port_codes.xlsx");
  EXPECT_EQ(unmatchedPortsText({many, two}),
            "\"Busan \" in H1, H2, H3, H4, H5, H6, H7, H8 and 2 more cells (1 rate line), looked up as \"BUSAN\": "
            "row 12 reads \"BUSAN\" (KRPUS), or perhaps row 40 \"busan\" (4001.0), row 41 \"Bu San\" ()\n"
            "\"Kobe\" in M3 (2 rate lines): row 7 reads \"KOBE\" (JPUKB), which port_aliases.xlsx row 5 gives for "
            "\"Kobe City\", or perhaps row 8 \"KOBE-PORT\" (JPX)");
  // No entries must give an empty string, without a heading or a line break.
  EXPECT_EQ(unmatchedPortsText({}), "");
  EXPECT_EQ(mismatchDetails({}), "");
}

// The codes are the first list of PortTable and the names the second. "BUSAN" in row 1 equals the
// name after folding and would come first in table order, but it is passed over. The others keep
// their table rows 2 and 3 and are not renumbered.
TEST(MismatchDetails, ARowWhoseCodeCannotBeWrittenIsNeverSuggested) {
  // Row 1's code is an error value of a newer Excel, without a code to write.
  const PortTable table({Value::uncodedError("#SPILL!", 0, 0), Value::text("K1"), Value::text("K2")},
                        {Value::text("BUSAN"), Value::text("busan"), Value::text("Bu-San")});
  PortMisses misses;
  // Row and column count from 0, so 9 and 7 are H10; the last number is the count of rate lines.
  // The key equals the text, blank included.
  misses.note({{"Busan ", "Busan "}}, 9, 7, 2);
  const std::vector<UnmatchedPort> ports = unmatchedPorts(misses, table);
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(unmatchedPortsText(ports),
            "\"Busan \" in H10 (2 rate lines): row 2 reads \"busan\" (K1), or perhaps row 3 \"Bu-San\" (K2)");
}

// A name missing as a port of loading and as a destination: once among all
// names, with every cell; under each heading with that role's cells and lines.
TEST(MismatchDetails, ANameOfBothRolesUnderBothHeadings) {
  // A single row one swap of letters away from "Busna", so both headings end in the same
  // suggestion.
  const PortTable table({Value::text("K1")}, {Value::text("BUSAN")});
  // The three notes alternate between the roles on purpose: the joint list must keep their order
  // across roles, while the text for loading has to gather H10 and H12 around M11.
  PortMisses misses;
  misses.note({{"Busna", "Busna"}}, 9, 7, 2, PortRole::Loading);         // H10
  misses.note({{"Busna", "Busna "}}, 10, 12, 3, PortRole::Destination);  // M11
  misses.note({{"Busna", "Busna"}}, 11, 7, 1, PortRole::Loading);        // H12
  const PortReport report = portReport(misses, table);
  ASSERT_EQ(report.ports.size(), 1u);
  EXPECT_EQ(report.ports[0].cells, (std::vector<std::string>{"H10", "M11", "H12"}));
  // 2 + 3 + 1 over both roles. The text below splits the same lines into 2 + 1 for loading and 3
  // for the destination.
  EXPECT_EQ(report.ports[0].redLines, 6);
  // The spelling is kept by role as well: "Busna " with its blank was read in M11 alone, so
  // "looked up as" appears under the second heading and not under the first.
  EXPECT_EQ(mismatchDetails(report),
            "Ports of loading not in port_codes.xlsx:\n"
            "\"Busna\" in H10, H12 (3 rate lines): row 1 reads \"BUSAN\" (K1)\n"
            "\n"
            "Ports of destination not in port_codes.xlsx:\n"
            "\"Busna \" in M11 (3 rate lines), looked up as \"Busna\": row 1 reads \"BUSAN\" (K1)");
}

// Follows one collector through repeats within a text, repeats of a cell, new cells and an empty
// list, then reads the sums. Cells are recorded once, but rate lines add up with each call.
TEST(PortMisses, EachNameOnceATextEachCellOnceAName) {
  PortMisses misses;
  // ATLANTIS stands twice in this list yet gains 3 lines, not 6. LEMURIA gets the full 3 as well:
  // the lines of a cell are credited to each name in it, not shared out.
  misses.note({{"ATLANTIS", "Atlantis"}, {"LEMURIA", "Lemuria"}, {"ATLANTIS", "atlantis"}}, 3, 1, 3);  // B4: once
  // Adds 6 lines to ATLANTIS but no cell, and the new spelling is not recorded, since B4 is
  // already known.
  misses.note({{"ATLANTIS", "ATLANTIS"}}, 3, 1, 6);   // B4 again, for a row inheriting it
  misses.note({{"ATLANTIS", "Atlantis "}}, 7, 1, 3);  // B8
  misses.note({}, 9, 1, 3);                           // a red text without a missing name
  // Destinations are kept apart from the port names, by their text. Two cells with one text make
  // one entry of 3 + 3 = 6 lines.
  misses.noteDestination("Auckland", 3, 2, 3);
  misses.noteDestination("Auckland", 4, 2, 3);
  ASSERT_EQ(misses.misses().size(), 2u);
  EXPECT_EQ(misses.misses()[0].name, "ATLANTIS");
  EXPECT_EQ(misses.misses()[0].text, "Atlantis");  // as first read
  EXPECT_EQ(misses.misses()[0].cells, (std::vector<std::string>{"B4", "B8"}));
  // B4 counts under the text it was first read with.
  EXPECT_EQ(misses.misses()[0].texts, (std::vector<MissText>{{"Atlantis", {"B4"}}, {"Atlantis ", {"B8"}}}));
  // 3 from the first note, 6 from the repeat of B4 and 3 from B8.
  EXPECT_EQ(misses.misses()[0].redLines, 12);
  EXPECT_EQ(misses.misses()[1].name, "LEMURIA");
  EXPECT_EQ(misses.misses()[1].cells, std::vector<std::string>{"B4"});
  EXPECT_EQ(misses.misses()[1].redLines, 3);
  ASSERT_EQ(misses.destinations().size(), 1u);
  EXPECT_EQ(misses.destinations()[0].text, "Auckland");
  EXPECT_EQ(misses.destinations()[0].cells, (std::vector<std::string>{"C4", "C5"}));
  EXPECT_EQ(misses.destinations()[0].redLines, 6);
  EXPECT_EQ(misses.destinations()[0].texts, (std::vector<MissText>{{"Auckland", {"C4", "C5"}}}));
}

// A name missing as a port of loading and of destination counts once in
// all, and under each role with that role's cells and lines.
TEST(PortMisses, NamesNotedByRoleAreKeptByRoleToo) {
  // One name is noted in two columns under different roles. The total joins them into one entry
  // with 2 + 1 = 3 lines, and the lists by role must still give 2 and 1.
  PortMisses misses;
  misses.note({{"Atlantis", "Atlantis"}}, 9, 7, 2, PortRole::Loading);        // H10
  misses.note({{"Atlantis", "Atlantis"}}, 10, 12, 1, PortRole::Destination);  // M11
  ASSERT_EQ(misses.misses().size(), 1u);
  EXPECT_EQ(misses.misses()[0].cells, (std::vector<std::string>{"H10", "M11"}));
  EXPECT_EQ(misses.misses()[0].redLines, 3);
  // The size is asserted before the element is read, so an empty role list stops the test instead
  // of being indexed.
  ASSERT_EQ(misses.misses(PortRole::Loading).size(), 1u);
  EXPECT_EQ(misses.misses(PortRole::Loading)[0].cells, std::vector<std::string>{"H10"});
  EXPECT_EQ(misses.misses(PortRole::Loading)[0].redLines, 2);
  ASSERT_EQ(misses.misses(PortRole::Destination).size(), 1u);
  EXPECT_EQ(misses.misses(PortRole::Destination)[0].cells, std::vector<std::string>{"M11"});
  EXPECT_EQ(misses.misses(PortRole::Destination)[0].redLines, 1);
}

}  // namespace
}  // namespace ratedesk
