// ratedesk-cli diff: the desktop job, headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sheets/value.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// Gives a golden workbook the name a test needs and returns its full path. The old issue's name
// matters, because the command builds the names of the two updated workbooks from it and writes
// them into the same directory.
std::string place(const test::ScratchDir& dir, const std::string& golden, const std::string& name) {
  fs::copy_file(test::sourcePath("tests/compare/golden/" + golden), dir.file(name));
  return dir.file(name);
}

TEST(DiffCommand, PrintsTheDifferencesAndWritesTheUpdatedWorkbooks) {
  test::ScratchDir dir;
  // A name with two dots shows how output names are formed: "Rates" takes the suffix and "Jan",
  // the part after the first dot, becomes the extension, so the result is
  // "Rates_Filled_updated.Jan" without ".xls".
  const std::string oldPath = place(dir, "text_against_number/old.xls", "Rates.Jan.xls");
  const std::string newPath = place(dir, "text_against_number/new.xls", "Rates.Feb.xls");
  const test::CliRun run = test::runCli({"diff", oldPath, newPath});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The status line goes to stderr, which leaves stdout as pure JSON for a script to parse.
  EXPECT_EQ(run.err, "Process Status: Process Completed\n");
  // Cell types survive into the JSON: the old rate is the text "1000" and the new one the number
  // 1000.0, and that alone counts as a difference.
  EXPECT_EQ(run.out, R"({"differences":{"1":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp",)"
                     R"("Old_Rate":"1000","New_Rate":1000.0},"2":{"Origin":7.0,"Destination":"AUEC",)"
                     R"("Cubic_Value":"20Gp","Old_Rate":10.0,"New_Rate":11.0}},"old_file_name":"Rates.Jan.xls"})"
                     "\n");
  EXPECT_EQ(test::filesIn(dir.path().string()),
            (std::vector<std::string>{"Rates.Feb.xls", "Rates.Jan.xls", "Rates_CubicValues_updated.Jan",
                                      "Rates_Filled_updated.Jan"}));
}

TEST(DiffCommand, NoChangeGivesAnEmptyRecord) {
  test::ScratchDir dir;
  const std::string oldPath = place(dir, "changed_rate/old.xlsx", "Old.xlsx");
  const test::CliRun run = test::runCli({"diff", oldPath, oldPath});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"differences\":{},\"old_file_name\":\"Old.xlsx\"}\n");
}

TEST(DiffCommand, FailureExitsOneWithTheReason) {
  test::ScratchDir dir;
  // Without a dot in the old name there is no extension to build output names from. The run must
  // then fail before it prints or saves, so the directory still holds just the two inputs.
  const std::string oldPath = place(dir, "changed_rate/old.xlsx", "Old");
  const std::string newPath = place(dir, "changed_rate/new.xlsx", "New.xlsx");
  const test::CliRun run = test::runCli({"diff", oldPath, newPath});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ratedesk-cli: \"Old\" has no extension to name the updated workbooks by\n");
  EXPECT_EQ(test::filesIn(dir.path().string()), (std::vector<std::string>{"New.xlsx", "Old"}));

  // The previous run's output compared again is not written over.
  const std::string updated = place(dir, "changed_rate/new.xlsx", "New_Filled_updated.xlsx");
  // New.xlsx now stands as the old issue, so its filled workbook would be saved as
  // New_Filled_updated.xlsx, the very file given as the new issue.
  const test::CliRun again = test::runCli({"diff", newPath, updated});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "ratedesk-cli: cannot save \"" + updated + "\": it would write over \"" + updated +
                           "\", which the job reads\n");
  // Both files were copied from the same golden workbook, so equal bytes show that the refused run
  // left its input untouched.
  EXPECT_EQ(test::readFile(updated), test::readFile(newPath));
  EXPECT_EQ(test::filesIn(dir.path().string()),
            (std::vector<std::string>{"New.xlsx", "New_Filled_updated.xlsx", "Old"}));

  // No file, one file and three files are usage errors with exit code 2, apart from the 1 of a job
  // that fails.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"diff"}, {"diff", newPath}, {"diff", newPath, newPath, newPath}}) {
    EXPECT_EQ(test::runCli(args).exitCode, 2);
  }
}

// A Hyundai issue of `routes` routes of one origin: the lines of a container
// all share one key. The rates are 1000, or alternate 1100, 1200 by route.
std::string oneKeyIssue(const std::string& path, std::size_t routes, bool alternate) {
  std::vector<test::SavedCell> cells = {
      {2, 2, Value::text("S/C NO.")}, {2, 3, Value::text("HDMU")}, {4, 3, Value::text("POL")}};
  for (std::size_t r = 0; r < routes; ++r) {
    const std::size_t row = 6 + r;
    // Alternating rates make every pairing differ, because an old line takes over each new rate as
    // the walk goes on: 1000 -> 1100, 1100 -> 1200, 1200 -> 1100. With one constant new rate, just
    // the first pairing of an old line would count.
    const double rate = !alternate ? 1000 : r % 2 == 0 ? 1100 : 1200;
    cells.push_back({row, 3, Value::text("CNSHA")});
    for (std::size_t col = 4; col <= 6; ++col) cells.push_back({row, col, Value::number(rate)});
    cells.push_back({row, 11, Value::text("VIA BUSAN")});
    cells.push_back({row, 16, Value::number(45292)});
    cells.push_back({row, 17, Value::number(45657)});
  }
  // Leaves one blank row after the last route: 700 routes end in row 705 and the closing text
  // stands in row 707. Short issues have it in row 17.
  cells.push_back({std::max<std::size_t>(17, routes + 7), 2, Value::text("REMARKS")});
  return test::saveSheet(path, cells);
}

// Every old line against every new line of its key gives 3 x routes^2
// differences (1.47 million for 700 routes, 155 MB of JSON): each is written
// as it is found, so the process stays within a few hundred MB of address
// space, where holding them all took gigabytes.
TEST(DiffCommand, MillionsOfDifferencesAreWrittenAsTheyAreFound) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitiser's own mappings take more than any such limit; fewer routes keep the test quick.
  const std::size_t routes = 150;
  const std::string limit;
#else
  // Keep this even, as the 150 above is: the last new route then has the rate 1200, and the final
  // difference reads 1100 -> 1200 as expected below.
  const std::size_t routes = 700;
  // The shell counts this limit in KB, so 393216 is 384 MB. It is set before the pipeline starts,
  // and the command inherits it.
  const std::string limit = "ulimit -v 393216; ";
#endif
  test::ScratchDir dir;
  const std::string oldPath = oneKeyIssue(dir.file("Old.xlsx"), routes, false);
  const std::string newPath = oneKeyIssue(dir.file("New.xlsx"), routes, true);
  const std::string head =
      R"({"differences":{"1":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp","Old_Rate":1000.0,)"
      R"("New_Rate":1100.0},"2":{"Origin":"CNSHA",)";
  // The output goes through a pipe and is not stored: head keeps the opening bytes, then tail
  // reads the rest of the same pipe and keeps the last 170. The command's exit code goes to a
  // file, because a pipeline returns the status of its last part, here the readers.
  const std::string command =
      limit + "(" + test::shellQuote(std::string(RATEDESK_RUNTIME_DIR) + "/ratedesk-cli") + " diff " +
      test::shellQuote(oldPath) + " " + test::shellQuote(newPath) + " 2>" + test::shellQuote(dir.file("err")) +
      "; echo $? >" + test::shellQuote(dir.file("status")) + ") | (head -c " + std::to_string(head.size()) + " >" +
      test::shellQuote(dir.file("head")) + "; tail -c 170 >" + test::shellQuote(dir.file("tail")) + ")";
  ASSERT_EQ(std::system(("sh -c " + test::shellQuote(command)).c_str()), 0);
  EXPECT_EQ(test::readFile(dir.file("status")), "0\n") << test::readFile(dir.file("err"));
  EXPECT_EQ(test::readFile(dir.file("head")), head);
  const std::string last = std::to_string(3 * routes * routes);
  const std::string tail = test::readFile(dir.file("tail"));
  // The 170 bytes have room for the whole last record and the closing of the JSON, about 136 bytes
  // for 700 routes. Adding 1 skips the comma; if the number is not found, npos + 1 wraps to 0 and
  // the comparison fails on the whole tail.
  EXPECT_EQ(tail.substr(tail.find(",\"" + last + "\":") + 1),
            "\"" + last +
                R"(":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"40Hc","Old_Rate":1100.0,)"
                R"("New_Rate":1200.0}},"old_file_name":"Old.xlsx"})"
                "\n");
}

}  // namespace
}  // namespace ratedesk
