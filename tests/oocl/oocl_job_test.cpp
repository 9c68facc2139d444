// The OOCL job end to end on real files: the order of its steps, its
// failures, what it leaves on disk, and its twin `ratedesk-cli convert oocl`.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/oocl.h"
#include "carriers/port_table.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// Failing runs are compared with this whole list, so a test also breaks when the job adds a desk
// event after the file dialog.
const std::vector<std::string> kDialogOnly = {"open Select OOCL excel file @ /"};

std::string portCodes() { return test::sourcePath("tests/oocl/port_codes.xlsx"); }

// Copies a golden input into the folder under the given file name.
std::string copyCase(const test::ScratchDir& dir, const std::string& golden, const std::string& name) {
  const std::string path = dir.file(name);
  // copy_file without options throws when the target exists, so the name must be new in the
  // folder.
  fs::copy_file(test::sourcePath("tests/oocl/golden/" + golden + "/input.xlsx"), path);
  return path;
}

// Runs the job; gives the failure's reason, or "" when it succeeded.
std::string runJob(ScriptedDesk& desk) {
  // The desk is installed for this call alone and belongs to the caller, who can still read its
  // events after the job has failed.
  ScopedDesk installed(desk);
  // The returned summary is dropped here; the tests judge a run by its failure text, its desk
  // events and the files in the folder.
  return test::failureReason([] { Excel_OOCL(); });
}

// Both runs cancel the dialog and differ only in the table. With no table the reason names the
// port table, so the load must come before the job gives up on the cancelled dialog. With a table
// present the same cancel is reported as no chosen file.
TEST(OoclJob, CancelledDialogStillLoadsThePortTable) {
  test::ScratchDir dir;
  {
    // Nothing in the scratch folder bears this name. The inner block ends this redirection before
    // the next one is set up.
    ScopedPortTablePath missing(dir.file("port_codes.xlsx"));
    ScriptedDesk desk;  // cancels
    const std::string reason = runJob(desk);
    EXPECT_NE(reason.find("port table"), std::string::npos) << reason;
    EXPECT_EQ(desk.eventLines(), kDialogOnly);
  }
  ScopedPortTablePath table(portCodes());
  ScriptedDesk desk;
  const std::string reason = runJob(desk);
  EXPECT_NE(reason.find("no file was chosen"), std::string::npos) << reason;
  EXPECT_EQ(desk.eventLines(), kDialogOnly);
}

TEST(OoclJob, AMissingPortTableFailsTheRunAndWritesNothing) {
  test::ScratchDir dir;
  const std::string input = copyCase(dir, "mismatches", "March.xlsx");
  ScopedPortTablePath missing(dir.file("no_such_table.xlsx"));
  ScriptedDesk desk({input});
  EXPECT_NE(runJob(desk).find("port table"), std::string::npos);
  EXPECT_EQ(desk.eventLines(), kDialogOnly);
  // The input alone is left, so neither output was created, not even as an empty file.
  EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{"March.xlsx"});
}

// A port table that bears an output's name is an input the job reads: it is
// never written over.
TEST(OoclJob, NeverWritesOverThePortTables) {
  // These are the two output names that an input called March.xlsx leads to. Each is tried as the
  // table in a fresh folder.
  for (const char* tableName : {"March_Filled.xlsx", "March_CubicValues.xlsx"}) {
    SCOPED_TRACE(tableName);
    test::ScratchDir dir;
    const std::string input = copyCase(dir, "mismatches", "March.xlsx");
    fs::copy_file(portCodes(), dir.file(tableName));
    ScopedPortTablePath table(dir.file(tableName));
    ScriptedDesk desk({input});
    // The same path stands twice because the output to be written and the table to be kept are one
    // file.
    EXPECT_EQ(runJob(desk), "cannot save \"" + dir.file(tableName) + "\": it would write over \"" +
                                dir.file(tableName) + "\", which the job reads");
    EXPECT_EQ(desk.eventLines(), kDialogOnly);
    // With the table at March_CubicValues.xlsx this list also shows that no March_Filled.xlsx was
    // left. Checking the second name only after saving the first workbook would fail here.
    EXPECT_EQ(test::filesIn(dir.path()), (std::vector<std::string>{"March.xlsx", tableName}));
    EXPECT_EQ(test::readFile(dir.file(tableName)), test::readFile(portCodes()));
  }
}

TEST(OoclJob, ALegacyXlsSheetFailsWhenItsMergedRangesAreRead) {
  test::ScratchDir dir;
  const std::string input = dir.file("legacy.xls");
  fs::copy_file(test::sourcePath("tests/oocl/legacy.xls"), input);
  ScopedPortTablePath table(portCodes());
  ScriptedDesk desk({input});
  const std::string reason = runJob(desk);
  // The sheet itself reads, and its header and closing rows are found;
  // only its merged cells cannot be read.
  EXPECT_NE(reason.find("merged"), std::string::npos) << reason;
  EXPECT_EQ(desk.eventLines(), kDialogOnly);
  EXPECT_EQ(test::filesIn(dir.path()), std::vector<std::string>{"legacy.xls"});
}

// Every cell with a fill, as openpyxl reads it: "A2 solid FFFF0000 FFFF0000".
constexpr const char* kFillsWithOpenpyxl = R"(
import sys, openpyxl
for path in sys.argv[1:]:
    ws = openpyxl.load_workbook(path).worksheets[0]
    for row in ws.iter_rows():
        for c in row:
            if c.fill is not None and c.fill.fill_type is not None:
                print(c.coordinate, c.fill.fill_type, c.fill.fgColor.rgb, c.fill.bgColor.rgb)
    print("--")
)";

// Rows count from 1 as in cell names, and lastRow is included: {'A', 2, 7} stands for the six
// cells A2 to A7.
struct RedSpan {
  char column;
  int firstRow;
  int lastRow;
};

// The lines that kFillsWithOpenpyxl prints for red spans of one workbook, row-major.
std::string redCells(const std::vector<RedSpan>& spans) {
  // The row comes first in the pair so that the plain sort below orders by row, then by column:
  // A2-A7 with B5-B7 runs A4, A5, B5, A6, B6.
  std::vector<std::pair<int, char>> cells;
  for (const RedSpan& span : spans) {
    for (int row = span.firstRow; row <= span.lastRow; ++row) cells.emplace_back(row, span.column);
  }
  std::sort(cells.begin(), cells.end());
  std::string out;
  for (const auto& [row, column] : cells) out += column + std::to_string(row) + " solid FFFF0000 FFFF0000\n";
  // The script prints this marker after each workbook, so the results for two workbooks can simply
  // be joined in argument order.
  return out + "--\n";
}

// The input name has two dots and the outputs start with "Rates", so the base name ends at the
// first dot.
TEST(OoclJob, SavesBothWorkbooksOverOldOnesWithTheRedFills) {
  test::ScratchDir dir;
  const std::string input = copyCase(dir, "mismatches", "Rates.Q1.xlsx");
  // The old files are plain text under a workbook name. openpyxl cannot load them, so the fill
  // check also fails if one of them stays.
  for (const char* old : {"Rates_Filled.xlsx", "Rates_CubicValues.xlsx"}) std::ofstream(dir.file(old)) << "old";
  ScopedPortTablePath table(portCodes());
  ScriptedDesk desk({input});
  ASSERT_EQ(runJob(desk), "");
  const std::string fills =
      test::runPython(kFillsWithOpenpyxl, test::shellQuote(dir.file("Rates_Filled.xlsx")) + " " +
                                              test::shellQuote(dir.file("Rates_CubicValues.xlsx")));
  // Rate lines 1-6 and 16-18 miss their POL; 4-6, 13-15 and 19-24 their POD.
  EXPECT_EQ(fills, redCells({{'A', 2, 7}, {'A', 17, 19}, {'B', 5, 7}, {'B', 14, 16}, {'B', 20, 25}}) +
                       redCells({{'C', 1, 6}, {'C', 16, 18}, {'D', 4, 6}, {'D', 13, 15}, {'D', 19, 24}}));
}

using test::CliRun;

// Runs ratedesk-cli in the folder; stdout and stderr apart.
CliRun runCli(const test::ScratchDir& dir, const std::string& args) {
  return test::runCliWords(args, dir.path().string());
}

// The counts agree with the red cells that the job test expects for the same input: 6 + 3 = 9 for
// POL and 3 + 3 + 6 = 12 for POD.
TEST(OoclCli, ConvertPrintsTheSummaryAsJson) {
  test::ScratchDir dir;
  copyCase(dir, "mismatches", "Rates.xlsx");
  const CliRun run = runCli(dir, "convert oocl Rates.xlsx --port-codes " + test::shellQuote(portCodes()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"file_name\":\"Rates\",\"lines\":9,\"pol_mismatches\":9,\"pod_mismatches\":12}\n");
  // The warning and the status go to stderr, which leaves stdout as one line of JSON that a caller
  // can parse.
  EXPECT_EQ(run.err, "Warning: 12 POD mismatches and 9 POL mismatches found\nProcess Status: Process Completed\n");
  EXPECT_TRUE(fs::exists(dir.file("Rates_Filled.xlsx")));
  EXPECT_TRUE(fs::exists(dir.file("Rates_CubicValues.xlsx")));
}

// Both runs use the same folder and arguments. Only the copied table turns the failure into a
// success, so the default path is resolved against the working directory.
TEST(OoclCli, ThePortTableDefaultsToTheWorkingDirectory) {
  test::ScratchDir dir;
  copyCase(dir, "no_data_rows", "Empty.xlsx");
  CliRun run = runCli(dir, "convert oocl Empty.xlsx");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("port_codes.xlsx"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  fs::copy_file(portCodes(), dir.file("port_codes.xlsx"));
  run = runCli(dir, "convert oocl Empty.xlsx");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"file_name\":\"Empty\",\"lines\":-3,\"pol_mismatches\":0,\"pod_mismatches\":0}\n");
}

// Status 2 stands for a malformed command line and 1 for a job that fails. No a.xlsx exists in the
// folder, so the 2s also show that the arguments are judged before the input is opened. An empty
// file name is a well-formed argument and ends in 1.
TEST(OoclCli, UsageErrorsAndFailures) {
  test::ScratchDir dir;
  struct Case {
    std::string args;
    int status;
  };
  for (const Case& c : std::vector<Case>{{"convert oocl", 2},
                                         {"convert oocl a.xlsx b.xlsx", 2},
                                         {"convert oocl a.xlsx --port-codes", 2},
                                         {"convert oocl a.xlsx --sheet x", 2},
                                         {"convert ooclx a.xlsx", 2},
                                         {"convert oocl missing.xlsx --port-codes " + test::shellQuote(portCodes()), 1},
                                         {"convert oocl '' --port-codes " + test::shellQuote(portCodes()), 1}}) {
    const CliRun run = runCli(dir, c.args);
    EXPECT_EQ(run.exitCode, c.status) << c.args << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.args;
    EXPECT_NE(run.err, "") << c.args;
  }
}

}  // namespace
}  // namespace ratedesk
