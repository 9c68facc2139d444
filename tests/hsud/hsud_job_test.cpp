// The HSUD job end to end on real files: the order of its steps, its
// failures, what it leaves on disk, and its twin `ratedesk-cli convert hsud`.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/hsud.h"
#include "carriers/port_table.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// The event log of a run that showed the open dialog and no message after it. A successful run
// starts with the same line, so its test reuses element 0.
const std::vector<std::string> kDialogOnly = {"open Select HSUD Excel Sheet @ /"};

using Cells = std::vector<test::SavedCell>;

Value text(const std::string& s) { return Value::text(s); }

// An HSUD sheet: dates in B2 and B3, "POL" in H5, one rate row in row 8
// (POL in H, POD in M, container in R and S, rate in AD).
Cells hsudSheet(const std::string& pol, const std::string& pod) {
  // Each cell is row, column and value, counted from 1, so column 30 is AD (26 + 4). The order
  // matters too: a test below changes elements 3 (the "POL" heading) and 6 (the POD text in M8) by
  // position.
  return {{2, 1, text("Agr. Eff. Date")},
          {2, 2, Value::number(45383.0)},
          {3, 2, text("30/06/2024")},
          {5, 8, text("POL")},
          {5, 13, text("POD")},
          {8, 8, text(pol)},
          {8, 13, text(pod)},
          {8, 18, text("40")},
          {8, 19, text("HC")},
          {8, 30, Value::number(1920.0)}};
}

// Busan K1, Kobe K2, Sydney AUSYD, Brisbane AUBNE; a heading row first.
void writePortTable(const std::string& path) {
  // Codes lie in column A and names in column E. "Kobe, Hyogo" is longer than the "Kobe" of the
  // rate sheets on purpose: it is found only if the name is cut at its comma.
  test::saveSheet(path, {{1, 1, text("Code")},
                         {1, 5, text("Port Name")},
                         {2, 1, text("K1")},
                         {2, 5, text("Busan")},
                         {3, 1, text("K2")},
                         {3, 5, text("Kobe, Hyogo")},
                         {4, 1, text("AUSYD")},
                         {4, 5, text("Sydney")},
                         {5, 1, text("AUBNE")},
                         {5, 5, text("Brisbane")}});
}

struct Folder {
  // Declared before portCodes, whose initializer calls dir.file(): members are built in this
  // order, and the constructor body writes the table last.
  test::ScratchDir dir;
  std::string portCodes = dir.file("port_codes.xlsx");
  Folder() { writePortTable(portCodes); }
};

// Runs the job; gives the failure's reason, or "" when it succeeded.
std::string runJob(ScriptedDesk& desk, ConversionSummary* summary = nullptr) {
  // The job takes no arguments, so the desk reaches it through this scoped object, which must
  // outlive the call.
  ScopedDesk installed(desk);
  return test::failureReason([&] {
    const ConversionSummary s = Excel_HSUD_Dizazid();
    // Reached only when the job returns, so after a failure the caller's summary is untouched.
    if (summary != nullptr) *summary = s;
  });
}

// No port table exists in either run, so the reason shows which step came first: a cancelled
// dialog is reported as such, and only a sheet that opened gets as far as the table.
TEST(HsudJob, OpensTheSheetBeforeItLoadsThePortTable) {
  test::ScratchDir dir;
  ScopedPortTablePath missing(dir.file("port_codes.xlsx"));
  {
    ScriptedDesk desk;  // cancels
    const std::string reason = runJob(desk);
    EXPECT_NE(reason.find("no file was chosen"), std::string::npos) << reason;
    EXPECT_EQ(desk.eventLines(), kDialogOnly);
  }
  const std::string input = dir.file("Rates.xlsx");
  test::saveSheet(input, hsudSheet("Busan(", "Sydney"));
  ScriptedDesk desk({input});
  const std::string reason = runJob(desk);
  EXPECT_NE(reason.find("port table"), std::string::npos) << reason;
  EXPECT_EQ(desk.eventLines(), kDialogOnly);
  EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{"Rates.xlsx"});
}

TEST(HsudJob, APortTableWithANumberForANameFailsTheRun) {
  test::ScratchDir dir;
  const std::string table = dir.file("port_codes.xlsx");
  // The number stands in row 2, column 5, hence the "E2" that the reason must name.
  test::saveSheet(table, {{1, 1, text("K1")}, {1, 5, text("Busan")}, {2, 1, text("K9")}, {2, 5, Value::number(7.0)}});
  const std::string input = dir.file("Rates.xlsx");
  test::saveSheet(input, hsudSheet("Busan(", "Sydney"));
  ScopedPortTablePath location(table);
  ScriptedDesk desk({input});
  const std::string reason = runJob(desk);
  EXPECT_NE(reason.find("E2"), std::string::npos) << reason;
  EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"Rates.xlsx", "port_codes.xlsx"}));
}

TEST(HsudJob, WritesBesideTheSheetUnderItsFirstNameAndReportsIt) {
  Folder folder;
  fs::create_directory(folder.dir.path() / "rate.sheets");
  // Two dots to get wrong: the name is cut at the first dot of the file name (HSUD), not at the
  // last one, nor at the dot in the folder.
  const std::string input = folder.dir.file("rate.sheets/HSUD.final.xls");
  // A single destination, and a port-table name cut at its ",".
  test::saveSheet(input, hsudSheet("Busan, Kobe", "Sydney"));
  // Stale outputs stand where the new ones go. They are no workbooks, so the reads below succeed
  // only if the job replaced them.
  for (const char* old : {"HSUD_Filled.xls", "HSUD_CubicValues.xls"}) {
    std::ofstream(folder.dir.file(std::string("rate.sheets/") + old)) << "old";
  }
  ScopedPortTablePath table(folder.portCodes);
  ScriptedDesk desk({input});
  ConversionSummary summary;
  // An assertion rather than an expectation, as the summary holds nothing to compare unless the
  // job succeeded.
  ASSERT_EQ(runJob(desk, &summary), "");
  EXPECT_EQ(summary.fileName, "HSUD");
  // Two origins (K1, K2) times one destination (AUSYD). Neither text has a "(", yet the job counts
  // the last name of each, which destinationMap alone would not.
  EXPECT_EQ(summary.lines, 2);
  EXPECT_EQ(summary.polMismatches, 0);
  EXPECT_EQ(summary.podMismatches, 0);
  // With no mismatches there is no warning between the dialog and the closing message.
  EXPECT_EQ(desk.eventLines(),
            (std::vector<std::string>{kDialogOnly[0], "information Process Status: Process Completed"}));
  EXPECT_EQ(test::filesIn(folder.dir.path() / "rate.sheets"),
            (std::vector<std::string>{"HSUD.final.xls", "HSUD_CubicValues.xls", "HSUD_Filled.xls"}));

  // This book has no heading row: its first line is already a rate, with the container joined from
  // R and S ("40" and "HC").
  const Sheet cubic = openFirstSheet(folder.dir.file("rate.sheets/HSUD_CubicValues.xls"));
  EXPECT_EQ(test::describe(cubic),
            "rows 2 cols 4 date1904 0\n"
            "A1 number 1920.0\nB1 text \"40HC\"\nC1 text \"K1\"\nD1 text \"AUSYD\"\n"
            "A2 number 1920.0\nB2 text \"40HC\"\nC2 text \"K2\"\nD2 text \"AUSYD\"\n");
  const Sheet filled = openFirstSheet(folder.dir.file("rate.sheets/HSUD_Filled.xls"));
  // at() counts from 0, unlike the cells given to saveSheet: column 0 is A and column 18 is S. Row
  // 2 is the second line, so it carries Kobe's code.
  EXPECT_EQ(cellText(filled.at(2, 0)), "K2");
  EXPECT_EQ(filled.at(1, 18).number(), 45383.0);  // the date serial, as read
  EXPECT_EQ(cellText(filled.at(1, 19)), "30/06/2024");
}

TEST(HsudJob, AFailureBeforeTheSavesWritesNothingAndShowsNothing) {
  Folder folder;
  struct Case {
    const char* name;
    Cells cells;
    const char* reason;
  };
  Cells numberInPod = hsudSheet("Busan(", "Sydney");
  // Element 6 is M8, the POD text of the only rate row.
  numberInPod[6].value = Value::number(2000.0);
  Cells noPol = hsudSheet("Busan(", "Sydney");
  // The trailing space is the whole point: the heading must match exactly, so "POL " does not
  // count as "POL".
  noPol[3].value = text("POL ");
  const std::vector<Case> cases = {
      {"number_in_pod", numberInPod, "cell M8 holds a number (2000.0), not a text of port names"},
      {"no_pol", noPol, "no cell holds \"POL\": this is not an HSUD rate sheet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder, so each has its own file name and the checks below look for
    // outputs of that name only.
    const std::string input = folder.dir.file(std::string(c.name) + ".xlsx");
    test::saveSheet(input, c.cells);
    ScopedPortTablePath table(folder.portCodes);
    ScriptedDesk desk({input});
    EXPECT_EQ(runJob(desk), c.reason);
    // A failure reaches the caller as an exception; the desk shows no completion message.
    EXPECT_EQ(desk.eventLines(), kDialogOnly);
    EXPECT_FALSE(fs::exists(folder.dir.file(std::string(c.name) + "_Filled.xls")));
    EXPECT_FALSE(fs::exists(folder.dir.file(std::string(c.name) + "_CubicValues.xls")));
  }
}

using test::CliRun;

// Runs in the scratch folder, so the arguments can be plain file names without its path.
CliRun runCli(const test::ScratchDir& dir, const std::string& args) {
  return test::runCliWords(args, dir.path().string());
}

TEST(HsudCli, ConvertPrintsTheSummaryAsJsonAndTheMessagesOnStderr) {
  Folder folder;
  test::saveSheet(folder.dir.file("Q2.rates.xlsx"), hsudSheet("Busan, Atlantis", "Sydney, Brisbane, Perth"));
  const CliRun run = runCli(folder.dir, "convert hsud Q2.rates.xlsx --port-codes port_codes.xlsx");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Two POL entries (K1 and the whole text) times three POD entries (AUSYD,
  // AUBNE and the whole text): six lines, each red on both sides, as a miss
  // marks every line of its row.
  EXPECT_EQ(run.out, "{\"file_name\":\"Q2\",\"lines\":6,\"pol_mismatches\":6,\"pod_mismatches\":6}\n");
  // Mismatches are a warning, not a failure: the exit code stays 0 and both workbooks are written.
  EXPECT_EQ(run.err, "Warning: 6 POD mismatches and 6 POL mismatches found\nProcess Status: Process Completed\n");
  EXPECT_TRUE(fs::exists(folder.dir.file("Q2_Filled.xls")));
  EXPECT_TRUE(fs::exists(folder.dir.file("Q2_CubicValues.xls")));
}

TEST(HsudCli, UsageErrorsAndFailures) {
  Folder folder;
  struct Case {
    std::string args;
    int status;
  };
  // Status 2 is a malformed command, 1 a job that failed. The file a.xlsx does not exist, so a 2
  // there also shows that the arguments are checked before any file is opened.
  for (const Case& c : std::vector<Case>{{"convert hsud", 2},
                                         {"convert hsud a.xlsx b.xlsx", 2},
                                         {"convert hsud a.xlsx --port-codes", 2},
                                         {"convert hsud a.xlsx --sheet x", 2},
                                         {"convert hsud missing.xlsx", 1},
                                         {"convert hsud port_codes.xlsx", 1}}) {  // no "POL" in it
    const CliRun run = runCli(folder.dir, c.args);
    EXPECT_EQ(run.exitCode, c.status) << c.args << "\n" << run.err;
    // The JSON summary belongs to success alone; errors go to stderr, so a script reading stdout
    // gets nothing to misparse.
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_NE(run.err, "") << c.args;
  }
}

}  // namespace
}  // namespace ratedesk
