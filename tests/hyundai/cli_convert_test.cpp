// ratedesk-cli convert hyundai: the desktop job, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

TEST(ConvertHyundaiCommand, PrintsTheSummaryAndWritesBothWorkbooks) {
  test::ScratchDir dir;
  const std::string input = dir.file("March.Asia.xls");
  fs::copy_file(test::sourcePath("tests/hyundai/golden/main/input.xls"), input);
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "Process Status: Process Completed\n");

  const auto result = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(result.size(), 3u);
  auto it = result.begin();
  EXPECT_EQ(it.key(), "elapsed_seconds");
  EXPECT_TRUE(it->is_number_float());
  EXPECT_GE(it->get<double>(), 0.0);
  ++it;
  EXPECT_EQ(it.key(), "path_stem");
  EXPECT_EQ(*it, dir.file("March"));
  ++it;
  EXPECT_EQ(it.key(), "lines");
  EXPECT_TRUE(it->is_number_integer());
  EXPECT_EQ(*it, 81);
  EXPECT_EQ(test::filesIn(dir.path().string()),
            (std::vector<std::string>{"March.Asia.xls", "March_CubicValues.xls", "March_Filled.xls"}));
}

TEST(ConvertHyundaiCommand, NegativeLineCount) {
  test::ScratchDir dir;
  const std::string input = dir.file("Rates.xlsx");
  fs::copy_file(test::sourcePath("tests/hyundai/golden/closing_above_pol/input.xlsx"), input);
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(nlohmann::json::parse(run.out).at("lines"), -54);
}

TEST(ConvertHyundaiCommand, FailureExitsOneWithTheReason) {
  test::ScratchDir dir;
  const std::string input = dir.file("Rates.xlsx");
  fs::copy_file(test::sourcePath("tests/hyundai/golden/via_number/input.xlsx"), input);
  const test::CliRun run = test::runCli({"convert", "hyundai", input});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ratedesk-cli: the via text in cell K14 is a number, not a word\n");
  EXPECT_EQ(test::filesIn(dir.path().string()), std::vector<std::string>{"Rates.xlsx"});

  const test::CliRun missing = test::runCli({"convert", "hyundai", dir.file("absent.xls")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("absent.xls"), std::string::npos) << missing.err;
}

TEST(ConvertHyundaiCommand, Usage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"convert", "hyundai"}, {"convert", "hyundai", "a.xls", "b.xls"}, {"convert", "hyundai", "--x"}}) {
    const test::CliRun run = test::runCli(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace ratedesk
