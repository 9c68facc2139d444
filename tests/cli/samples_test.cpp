// The sample sheets of samples/ serve every job of the demo: each runs
// through its job as the demo's hint walks it, through ratedesk-cli.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

TEST(Samples, EveryJobRunsOnItsSampleSheet) {
  test::ScratchDir dir;
  // The commands run on copies in the scratch directory, because diff writes its updated workbooks
  // beside the old sheet and they must not land among the samples.
  for (const auto& entry : fs::directory_iterator(test::sourcePath("samples"))) {
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> printed;  // texts its stdout holds
  } cases[] = {
      {{"convert", "hyundai", "Hyundai_AUEC_March.xlsx"}, {"\"lines\":18"}},
      {{"convert", "oocl", "OOCL_SB_Rates_March.xlsx"},
       {"{\"file_name\":\"OOCL_SB_Rates_March\",\"lines\":12,\"pol_mismatches\":3,\"pod_mismatches\":6}"}},
      {{"convert", "hsud", "HSUD_AU_Q2.xlsx"},
       {"{\"file_name\":\"HSUD_AU_Q2\",\"lines\":16,\"pol_mismatches\":0,\"pod_mismatches\":2}"}},
      {{"diff", "Hyundai_AUEC_March.xlsx", "Hyundai_AUEC_April.xlsx"}, {"\"4\":{", "\"New_Rate\":2025.0"}},
      {{"changes", "Hyundai_AUEC_March.xlsx", "Hyundai_AUEC_April.xlsx"},
       {"\"increased\":4", "\"new\":3", "\"removed\":3"}},
  };
  // The cases give bare file names, so each run is started in the scratch directory. The trace
  // names the command and its first argument in a failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const test::CliRun run = test::runCli(c.args, dir.path().string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& text : c.printed) EXPECT_NE(run.out.find(text), std::string::npos) << run.out;
  }
  // Differences are numbered from 1 without gaps, so "4" present in the table above and "5" absent
  // here together mean exactly four.
  EXPECT_EQ(test::runCli({"diff", "Hyundai_AUEC_March.xlsx", "Hyundai_AUEC_April.xlsx"}, dir.path().string())
                .out.find("\"5\":"),
            std::string::npos);

  // A dry run prints its actions, one a line. Only the lines that begin with "type " are kept, and
  // substr(5) drops that prefix: "type 1150" adds "1150 ". Each value gets a space after it, so
  // the expected text ends in one too.
  const test::CliRun feed =
      test::runCli({"feed", "--dry-run", "--screen", "1366x768", "Rates_To_Feed.xlsx"}, dir.path().string());
  EXPECT_EQ(feed.exitCode, 0) << feed.err;
  std::istringstream lines(feed.out);
  std::string typed;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("type ", 0) == 0) typed += line.substr(5) + " ";
  }
  EXPECT_EQ(typed, "1150 1850 1900 1175 1875 1925 1300 2100 2150 1080 1725 1725 ");
}

}  // namespace
}  // namespace ratedesk
