// Output that could not be written fails the command: success is never
// reported when stdout did not take every byte (a full disk, /dev/full).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/value.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const std::string kUnwritten = "ratedesk-cli: the output could not be written to stdout: No space left on device\n";

TEST(CliOutput, EveryCommandFailsWhenItsOutputCannotBeWritten) {
  test::ScratchDir dir;
  for (const auto& entry : fs::directory_iterator(test::sourcePath("samples"))) {
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  const std::string march = "Hyundai_AUEC_March.xlsx";
  const std::string april = "Hyundai_AUEC_April.xlsx";
  const std::vector<std::string> cases[] = {
      {"dump", march},
      {"diff", march, april},
      {"changes", march, april},
      {"changes", march, april, "--csv"},
      {"convert", "hyundai", march},
      {"convert", "oocl", "OOCL_SB_Rates_March.xlsx"},
      {"convert", "hsud", "HSUD_AU_Q2.xlsx"},
      {"ports", "oocl", "OOCL_SB_Rates_March.xlsx"},
      {"ports", "hsud", "HSUD_AU_Q2.xlsx"},
      {"feed", "--dry-run", "--screen", "1366x768", "Rates_To_Feed.xlsx"},
      {"--help"},
      {"--version"},
  };
  for (const auto& args : cases) {
    std::string words;
    for (const std::string& arg : args) words += " " + test::shellQuote(arg);
    SCOPED_TRACE(words);
    const test::CliRun written = test::runCliWords(words, dir.path().string());
    EXPECT_EQ(written.exitCode, 0) << written.err;
    EXPECT_NE(written.out, "");
    const test::CliRun full = test::runCliWords(words, dir.path().string(), "", "/dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_TRUE(full.err.ends_with(kUnwritten)) << full.err;
  }
}

// A file system that fills up part way through the output: a tmpfs of 64 KB
// in a mount namespace of the command's own, where mounting is permitted.
TEST(CliOutput, AFileSystemFillingUpPartWayFailsTheCommand) {
  test::ScratchDir dir;
  fs::create_directory(dir.path() / "small");
  const std::string mount =
      "unshare -m sh -c " + test::shellQuote("mount -t tmpfs -o size=64k tmpfs " +
                                             test::shellQuote((dir.path() / "small").string()) + " 2>/dev/null");
  if (std::system(mount.c_str()) != 0) GTEST_SKIP() << "no tmpfs can be mounted here";

  std::vector<test::SavedCell> cells;
  for (std::size_t row = 1; row <= 4000; ++row) {
    for (std::size_t col = 1; col <= 4; ++col) cells.push_back({row, col, Value::number(row * 10.25 + col)});
  }
  const std::string sheet = test::saveSheet(dir.file("large.xlsx"), cells);
  const test::CliRun whole = test::runCli({"dump", sheet});
  ASSERT_EQ(whole.exitCode, 0) << whole.err;
  ASSERT_GT(whole.out.size(), 4 * 64 * 1024u);  // four times what the file system holds

  // The command's stdout is opened inside the namespace, on the small file system.
  const std::string prefix =
      "unshare -m sh -c " +
      test::shellQuote("mount -t tmpfs -o size=64k tmpfs " + test::shellQuote((dir.path() / "small").string()) +
                       " && exec \"$0\" \"$@\" >" + test::shellQuote((dir.path() / "small" / "dump.json").string()));
  const test::CliRun full = test::runCliWords(" dump " + test::shellQuote(sheet), "", prefix);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, kUnwritten);
}

}  // namespace
}  // namespace ratedesk
