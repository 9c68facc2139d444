// Excel_Hyunday through a scripted desk, on real workbook files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// The events are compared as a whole list, so an extra question, such as one about replacing a
// file, would fail the test as surely as a missing completion message.
const std::vector<std::string> kCompletedRun = {"open Select Hyundai Excel Sheet @ /",
                                                "information Process Status: Process Completed"};
// A run that is cancelled or fails shows nothing after the dialog; the caller learns of it through
// the thrown Failure.
const std::vector<std::string> kFailedRun = {"open Select Hyundai Excel Sheet @ /"};

std::string golden(const std::string& name) { return test::sourcePath("tests/hyundai/golden/" + name); }

// Copies a golden input into a folder with a dot in its name, as the file `name`.
std::string placeInput(const test::ScratchDir& dir, const std::string& goldenInput, const std::string& name) {
  // The path stem ends at the first dot of the file name: March.Asia.xls gives March. The dot in
  // the folder name shows that the cut is not made in the folder part of the path.
  fs::create_directories(dir.path() / "Rates.2024");
  const std::string path = dir.file("Rates.2024/" + name);
  // copy_file throws when the target exists, so placing the same name twice needs a new
  // ScratchDir.
  fs::copy_file(goldenInput, path);
  return path;
}

TEST(HyundaiJob, ConvertsSavesAndReports) {
  for (const std::string extension : {"xlsx", "xls"}) {
    SCOPED_TRACE(extension);
    test::ScratchDir dir;
    const std::string input = placeInput(dir, golden("main/input." + extension), "March.Asia." + extension);
    // An earlier output of the same name is replaced without a question.
    std::ofstream(dir.file("Rates.2024/March_Filled.xls")) << "old";

    ScriptedDesk desk({input});
    // Excel_Hyunday takes no arguments, so the desk that answers its open dialog must be installed
    // before the call. Being declared after the desk, this object is also destroyed before it.
    ScopedDesk installed(desk);
    const HyundaiSummary summary = Excel_Hyunday();

    EXPECT_EQ(desk.eventLines(), kCompletedRun);
    EXPECT_EQ(summary.pathStem, dir.file("Rates.2024/March"));
    // The count follows the row span of the table, three for each row, and not the lines written:
    // the Filled book of this input has only 21 lines under its heading.
    EXPECT_EQ(summary.lines, 81);
    EXPECT_GE(summary.elapsedSeconds, 0.0);
    EXPECT_LT(summary.elapsedSeconds, 60.0);
    // A value with at most 5 decimals becomes a whole number here, for example 0.01234 becomes
    // 1234. The small tolerance allows for binary floating point.
    const double hundredThousandths = summary.elapsedSeconds * 1e5;
    EXPECT_NEAR(hundredThousandths, std::round(hundredThousandths), 1e-6) << "not rounded to 5 decimals";

    // The input stays, and nothing but the two outputs is added, so no temporary file may be left
    // behind.
    EXPECT_EQ(test::filesIn(dir.file("Rates.2024")),
              (std::vector<std::string>{"March.Asia." + extension, "March_CubicValues.xls", "March_Filled.xls"}));
    // Both input formats are held against the same expectation, since they contain the same cells.
    const std::string expected = test::readFile(golden("main/check.txt"));
    EXPECT_EQ(test::describeSavedBook(dir.file("Rates.2024/March_Filled.xls")),
              test::goldenAsRead(test::goldenSection(expected, "Filled")));
    EXPECT_EQ(test::describeSavedBook(dir.file("Rates.2024/March_CubicValues.xls")),
              test::goldenAsRead(test::goldenSection(expected, "CubicValues")));
    // The outputs are named .xls, but their content is in the xlsx format.
    EXPECT_EQ(detectFormat(dir.file("Rates.2024/March_Filled.xls")), WorkbookFormat::Xlsx);
  }
}

// openpyxl, independent of our reader, sees the kinds as written: numbers as
// numbers (whole ones as int), text as text, booleans and errors as numbers.
TEST(HyundaiJob, OutputsReadByOpenpyxl) {
  test::ScratchDir dir;
  const std::string input = placeInput(dir, golden("main/input.xlsx"), "Rates.xlsx");
  ScriptedDesk desk({input});
  ScopedDesk installed(desk);
  Excel_Hyunday();
  // The script hands openpyxl an open file instead of a path, because openpyxl refuses a path that
  // ends in .xls.
  const std::string dumped = test::runPython(R"(
import sys, openpyxl
for path in sys.argv[1:]:
    with open(path, "rb") as f:
        ws = openpyxl.load_workbook(f).worksheets[0]
    print(ws.max_row, ws.max_column)
    for ref in ("A2", "C11", "G4", "S2", "U2", "A1", "A7", "A8", "A10", "A12", "A14", "C12", "A18"):
        c = ws[ref]
        print(ref, type(c.value).__name__, repr(c.value), c.fill.fill_type)
)",
                                             test::shellQuote(dir.file("Rates.2024/Rates_Filled.xls")) + " " +
                                                 test::shellQuote(dir.file("Rates.2024/Rates_CubicValues.xls")));
  // Filled has a heading row over 21 lines, giving 22 rows, while CubicValues starts with its
  // first line and has 21. The same references are read in both books, so those right of column C
  // come back as None in CubicValues.
  EXPECT_EQ(dumped,
            "22 25\n"
            "A2 str 'CNSGH' None\nC11 str 'KONG' None\nG4 str '40Hc' None\nS2 str '2024-01-01' None\n"
            "U2 str 'HDMU-AUS-2401' None\nA1 str 'Origin' None\nA7 str 'CNNGB' None\nA8 str 'HKHKG' None\n"
            "A10 str 'HKHKG' None\nA12 str 'CNXAM' None\nA14 str 'VNSGN' None\nC12 str 'KONG' None\n"
            "A18 str 'CNZGZ' None\n"
            "21 3\n"
            "A2 int 1900 None\nC11 str '40Gp' None\nG4 NoneType None None\nS2 NoneType None None\n"
            "U2 NoneType None None\nA1 int 1000 None\nA7 int 980 None\nA8 NoneType None None\n"
            "A10 str 'ON REQUEST' None\nA12 int 1 None\nA14 int 42 None\nC12 str '40HC' None\n"
            "A18 float 1e+16 None\n");
}

TEST(HyundaiJob, ClosingRowAbovePolSavesEmptyOutputs) {
  test::ScratchDir dir;
  const std::string input = placeInput(dir, golden("closing_above_pol/input.xls"), "Rates.xls");
  ScriptedDesk desk({input});
  ScopedDesk installed(desk);
  const HyundaiSummary summary = Excel_Hyunday();
  // The count is 3 * -18: the closing row lies above the first route row. This is no failure, and
  // the run still reports completion.
  EXPECT_EQ(summary.lines, -54);
  EXPECT_EQ(desk.eventLines(), kCompletedRun);
  const std::string expected = test::readFile(golden("closing_above_pol/check.txt"));
  EXPECT_EQ(test::describeSavedBook(dir.file("Rates.2024/Rates_Filled.xls")),
            test::goldenAsRead(test::goldenSection(expected, "Filled")));
  // No route was read, so there are no CubicValues cells to expect. The workbook must be saved all
  // the same and read back as empty.
  EXPECT_EQ(test::goldenSection(expected, "CubicValues"), "");
  EXPECT_EQ(test::describeSavedBook(dir.file("Rates.2024/Rates_CubicValues.xls")), test::goldenAsRead(""));
}

TEST(HyundaiJob, FailuresWriteNothing) {
  const struct {
    const char* name;
    std::string goldenInput;  // "" cancels the dialog
  } cases[] = {
      {"dialog cancelled", ""},
      {"no POL", golden("no_pol/input.xlsx")},
      {"via word missing", golden("via_empty/input.xls")},
      {"date as text", golden("date_as_text/input.xlsx")},
      {"not a workbook", test::sourcePath("tests/hyundai/make_golden.py")},
  };
  // The cases fail at different stages: in the dialog, on reading the file, on finding the table
  // and on converting a route. The outcome checked is the same for each.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    // The cancelled case never calls placeInput, so the folder is made here for the listing at the
    // end.
    fs::create_directories(dir.path() / "Rates.2024");
    // The copy is named Rates.xls even when the golden input is an xlsx file or no workbook at
    // all.
    const std::string input = c.goldenInput.empty() ? "" : placeInput(dir, c.goldenInput, "Rates.xls");
    ScriptedDesk desk({input});
    ScopedDesk installed(desk);
    EXPECT_THROW(Excel_Hyunday(), Failure);
    EXPECT_EQ(desk.eventLines(), kFailedRun);
    // One file is the input itself. Neither output may exist, not even one written before the
    // failure.
    EXPECT_EQ(test::filesIn(dir.file("Rates.2024")).size(), c.goldenInput.empty() ? 0u : 1u);
  }
}

}  // namespace
}  // namespace ratedesk
