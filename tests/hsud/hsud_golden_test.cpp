// Golden conversions: each folder under golden/ holds an HSUD rate sheet as
// .xlsx and as .xls (the same cells, made by make_golden.py), the desk's
// dialogs and the job summary or failure (check.txt, which after a failure
// line names what the failure's reason names) and, for a conversion, the
// expected cells of both outputs (check_filled.txt, check_cubic.txt).
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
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

struct GoldenRun {
  std::string name;       // the folder under golden/
  std::string extension;  // of the input: "xlsx" or "xls"
};

void PrintTo(const GoldenRun& run, std::ostream* out) { *out << run.name << "/input." << run.extension; }

std::vector<GoldenRun> goldenRuns() {
  std::vector<GoldenRun> runs;
  for (const test::GoldenCase& golden : test::goldenCases("tests/hsud/golden")) {
    for (const char* extension : {"xlsx", "xls"}) runs.push_back({golden.name, extension});
  }
  return runs;
}

std::string goldenFolder(const std::string& name) { return test::sourcePath("tests/hsud/golden/" + name); }

// The first line of a golden file, without its line break.
std::string firstLine(const std::string& path) {
  std::istringstream in(test::readFile(path));
  std::string line;
  std::getline(in, line);
  return line;
}

// The port table a case converts with: port_codes.xlsx unless its folder names another.
std::string portTableOf(const std::string& folder) {
  const std::string named = folder + "/port_table.txt";
  return test::sourcePath("tests/hsud/" + (fs::exists(named) ? firstLine(named) : std::string("port_codes.xlsx")));
}

// What the job gave: the desk's event lines, then "summary FILE LINES POL POD"
// or "failure KIND".
struct JobOutcome {
  std::string result;
  std::string reason;  // the failure's reason; "" after a conversion
};

JobOutcome runJob(const std::string& input, const std::string& portTable) {
  ScopedPortTablePath portCodes(portTable);
  ScriptedDesk desk({input});
  ScopedDesk installed(desk);
  JobOutcome outcome;
  std::string last;
  try {
    const ConversionSummary s = Excel_HSUD_Dizazid();
    last = "summary " + s.fileName + " " + std::to_string(s.lines) + " " + std::to_string(s.polMismatches) + " " +
           std::to_string(s.podMismatches) + "\n";
  } catch (const Failure& e) {
    last = "failure " + test::failureName(e) + "\n";
    outcome.reason = e.what();
  }
  for (const std::string& line : desk.eventLines()) outcome.result += line + "\n";
  outcome.result += last;
  return outcome;
}

// The chosen sheet lies in a folder with a dot in its name and has two dots in
// its own: the outputs are "HSUD_Filled.xls" and "HSUD_CubicValues.xls" beside it.
struct Placed {
  fs::path folder;
  std::string input;
  std::string filled;
  std::string cubicValues;
};

Placed placeInput(const test::ScratchDir& dir, const GoldenRun& run) {
  Placed placed{dir.path() / "rate.sheets", "", "", ""};
  fs::create_directory(placed.folder);
  placed.input = (placed.folder / ("HSUD.final." + run.extension)).string();
  placed.filled = (placed.folder / "HSUD_Filled.xls").string();
  placed.cubicValues = (placed.folder / "HSUD_CubicValues.xls").string();
  fs::copy_file(goldenFolder(run.name) + "/input." + run.extension, placed.input);
  return placed;
}

class HsudGolden : public ::testing::TestWithParam<GoldenRun> {};

TEST_P(HsudGolden, JobAndConversion) {
  const std::string folder = goldenFolder(GetParam().name);
  test::ScratchDir dir;
  const Placed placed = placeInput(dir, GetParam());
  const std::string portTable = portTableOf(folder);

  const JobOutcome outcome = runJob(placed.input, portTable);
  const test::GoldenCheck check = test::goldenCheck(test::readFile(folder + "/check.txt"));
  EXPECT_EQ(outcome.result, check.result);

  if (!fs::exists(folder + "/check_filled.txt")) {
    const std::string at = check.reason.substr(0, check.reason.find('\n'));
    EXPECT_NE(outcome.reason.find(at), std::string::npos)
        << "the reason does not name " << at << ": " << outcome.reason;
    EXPECT_EQ(test::filesIn(placed.folder), std::vector<std::string>{fs::path(placed.input).filename().string()})
        << "a failed job wrote a file";
    return;
  }
  // The cells with their fills, from the same real files.
  ScopedPortTablePath portCodes(portTable);
  const RateBooks books = convertHsud(openFirstSheet(placed.input), loadPortTable(PortNames::Hsud)).books();
  EXPECT_EQ(test::describe(books.filled), test::readFile(folder + "/check_filled.txt"));
  EXPECT_EQ(test::describe(books.cubicValues), test::readFile(folder + "/check_cubic.txt"));
  // What the job saved reads back as those cells.
  EXPECT_EQ(test::describeSavedBook(placed.filled), test::describeAsRead(books.filled));
  EXPECT_EQ(test::describeSavedBook(placed.cubicValues), test::describeAsRead(books.cubicValues));
}

INSTANTIATE_TEST_SUITE_P(Cases, HsudGolden, ::testing::ValuesIn(goldenRuns()),
                         [](const ::testing::TestParamInfo<GoldenRun>& info) {
                           return info.param.name + "_" + info.param.extension;
                         });

// Every cell with a fill, as openpyxl reads each saved file given:
// "--" and then lines such as "A2 solid FFFF0000 FFFF0000".
constexpr const char* kFillsWithOpenpyxl = R"(
import sys, openpyxl
for path in sys.argv[1:]:
    print("--")
    with open(path, "rb") as f:  # by content: openpyxl refuses the ".xls" name
        ws = openpyxl.load_workbook(f).worksheets[0]
    for row in ws.iter_rows():
        for c in row:
            if c.fill is not None and c.fill.fill_type is not None:
                print(c.coordinate, c.fill.fill_type, c.fill.fgColor.rgb, c.fill.bgColor.rgb)
)";

// The lines kFillsWithOpenpyxl prints for the red cells of a golden text.
std::string redCellsOf(const std::string& golden) {
  std::istringstream in(golden);
  std::string out = "--\n";
  for (std::string line; std::getline(in, line);) {
    if (line.size() > 4 && line.compare(line.size() - 4, 4, " red") == 0) {
      out += line.substr(0, line.find(' ')) + " solid FFFF0000 FFFF0000\n";
    }
  }
  return out;
}

// The saved files of every conversion carry exactly the red fills of its
// golden cells, in both workbooks (one run of openpyxl over all of them).
TEST(HsudGoldenFills, SavedWorkbooksCarryTheRedFills) {
  test::ScratchDir dir;
  std::string paths;
  std::string expected;
  for (const GoldenRun& run : goldenRuns()) {
    const std::string folder = goldenFolder(run.name);
    if (run.extension != "xlsx" || !fs::exists(folder + "/check_filled.txt")) continue;
    const fs::path caseFolder = dir.path() / run.name;
    fs::create_directory(caseFolder);
    const std::string input = (caseFolder / "HSUD.xlsx").string();
    fs::copy_file(folder + "/input.xlsx", input);
    const JobOutcome outcome = runJob(input, portTableOf(folder));
    ASSERT_EQ(outcome.reason, "") << run.name;
    for (const char* saved : {"HSUD_Filled.xls", "HSUD_CubicValues.xls"}) {
      paths += " " + test::shellQuote((caseFolder / saved).string());
    }
    expected += redCellsOf(test::readFile(folder + "/check_filled.txt"));
    expected += redCellsOf(test::readFile(folder + "/check_cubic.txt"));
  }
  ASSERT_NE(expected.find(" solid "), std::string::npos) << "no golden case has a red cell";
  EXPECT_EQ(test::runPython(kFillsWithOpenpyxl, paths), expected);
}

}  // namespace
}  // namespace ratedesk
