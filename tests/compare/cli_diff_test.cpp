// ratedesk-cli diff: the desktop job, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

std::string place(const test::ScratchDir& dir, const std::string& golden, const std::string& name) {
  fs::copy_file(test::sourcePath("tests/compare/golden/" + golden), dir.file(name));
  return dir.file(name);
}

TEST(DiffCommand, PrintsTheDifferencesAndWritesTheUpdatedWorkbooks) {
  test::ScratchDir dir;
  const std::string oldPath = place(dir, "text_against_number/old.xls", "Rates.Jan.xls");
  const std::string newPath = place(dir, "text_against_number/new.xls", "Rates.Feb.xls");
  const test::CliRun run = test::runCli({"diff", oldPath, newPath});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "Process Status: Process Completed\n");
  EXPECT_EQ(run.out,
            R"({"differences":{"1":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp",)"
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
  const std::string oldPath = place(dir, "changed_rate/old.xlsx", "Old");
  const std::string newPath = place(dir, "changed_rate/new.xlsx", "New.xlsx");
  const test::CliRun run = test::runCli({"diff", oldPath, newPath});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ratedesk-cli: \"Old\" has no extension to name the updated workbooks by\n");
  EXPECT_EQ(test::filesIn(dir.path().string()), (std::vector<std::string>{"New.xlsx", "Old"}));

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"diff"}, {"diff", newPath}, {"diff", newPath, newPath, newPath}}) {
    EXPECT_EQ(test::runCli(args).exitCode, 2);
  }
}

}  // namespace
}  // namespace ratedesk
