// "--" ends the options of every ratedesk-cli command: files whose names
// start with "-" or "--" reach the job, and an option's value is taken as
// it is. Run as a process, as a user or a script would.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/value.h"
#include "sheets/writing/output_book.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

// Returns the bare name, not the full path: the commands run inside the scratch directory, and a
// full path would begin with the directory's name and lose the leading dash under test.
// fs::copy_file throws if the target exists, so a name can be copied into a directory once.
std::string copied(const test::ScratchDir& dir, const std::string& sample, const std::string& name) {
  fs::copy_file(test::sourcePath(sample), dir.path() / name);
  return name;
}

TEST(CliArguments, DoubleDashEndsTheOptionsOfEveryCommand) {
  test::ScratchDir dir;
  const std::string hyundai = copied(dir, "samples/Hyundai_AUEC_March.xlsx", "--rates.xlsx");
  const std::string other = copied(dir, "samples/Hyundai_AUEC_March.xlsx", "-new.xlsx");
  copied(dir, "samples/Hyundai_AUEC_March.xlsx", "--csv");
  const std::string hsud = copied(dir, "samples/HSUD_AU_Q2.xlsx", "-hsud.xlsx");
  const std::string ports = copied(dir, "samples/port_codes.xlsx", "-ports.xlsx");
  OutputBook feeding;
  // These fill column 1 from row 1, counted from 1 here, while dump counts from 0: the number 5
  // set at (1, 1) is expected as [0,0,"number",5.0]. The last text ends in a no-break space, in
  // UTF-8.
  const Value values[] = {Value::number(5), Value::text("7"), Value::text("9"), Value::text("1200\xC2\xA0")};
  for (std::size_t row = 0; row < std::size(values); ++row) feeding.set(row + 1, 1, values[row]);
  feeding.save(dir.file("-lead.xlsx"));

  // An empty `out` marks a command that must be refused with exit code 2.
  struct Case {
    std::vector<std::string> args;
    std::string out;  // a piece of stdout
  };
  const Case cases[] = {
      {{"dump", "--", "-lead.xlsx"}, "\"cells\":[[0,0,\"number\",5.0]"},
      {{"dump", "--", "--rates.xlsx"}, "\"rows\":"},
      {{"convert", "hyundai", "--", "--rates.xlsx"}, "\"path_stem\":\"--rates\""},
      {{"convert", "hsud", "--port-codes", "-ports.xlsx", "--", "-hsud.xlsx"}, "\"file_name\":\"-hsud\""},
      {{"convert", "hsud", "--", "-hsud.xlsx", "--port-codes"}, ""},  // after "--", a second FILE
      {{"diff", "--", "--rates.xlsx", "-new.xlsx"}, "\"old_file_name\":\"--rates.xlsx\""},
      {{"changes", "--csv", "--", "--rates.xlsx", "-new.xlsx"}, "CNSHA"},
      {{"changes", "--", "--rates.xlsx", "--csv"}, "\"new_file_name\":\"--csv\""},  // a file, after "--"
      {{"ports", "hsud", "--port-codes", "-ports.xlsx", "--", "-hsud.xlsx"}, "\"file_name\":\"-hsud\""},
      // a fed value with a no-break space after it types its digits
      {{"feed", "--screen", "1366x768", "--dry-run", "--", "-lead.xlsx"}, "type 5\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    const test::CliRun run = test::runCli(c.args, dir.path().string());
    // The empty piece is handled apart because find("") succeeds on any output and would prove
    // nothing. In that case "--port-codes" after "--" counts as a second file, hence the expected
    // complaint about one FILE.
    if (c.out.empty()) {
      EXPECT_EQ(run.exitCode, 2) << shown << run.err;
      EXPECT_NE(run.err.find("takes one FILE"), std::string::npos) << shown << run.err;
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << shown << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << shown << run.out;
  }
  // The convert cases above wrote these two workbooks beside their inputs. The leading dashes are
  // kept: "--rates.xlsx" has the stem "--rates", which gives "--rates_Filled.xls".
  EXPECT_TRUE(fs::exists(dir.path() / "--rates_Filled.xls"));
  EXPECT_TRUE(fs::exists(dir.path() / "-hsud_CubicValues.xls"));
  const test::CliRun fed =
      test::runCli({"feed", "--dry-run", "--screen", "1366x768", "--", "-lead.xlsx"}, dir.path().string());
  // The line break right after the digits matters: a no-break space still typed after 1200 would
  // make this search fail.
  EXPECT_NE(fed.out.find("type 1200\n"), std::string::npos) << fed.out << fed.err;
}

TEST(CliArguments, WithoutDoubleDashADashStillMarksAnOption) {
  test::ScratchDir dir;
  // No file is copied into the directory, so exit code 2 with these messages shows that the
  // arguments are refused before a file is opened. A file that cannot be opened gives exit code 1,
  // as the last run shows.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"dump", "--rates.xlsx"}, "dump: unknown option --rates.xlsx"},
      {{"convert", "hyundai", "--rates.xlsx"}, "convert hyundai: unknown option --rates.xlsx"},
      {{"convert", "oocl", "--ports"}, "convert oocl: unknown option --ports"},
      {{"diff", "a.xlsx", "--b.xlsx"}, "diff: unknown option --b.xlsx"},
      {{"changes", "--b.xlsx", "a.xlsx"}, "changes: unknown option --b.xlsx"},
      {{"ports", "oocl", "--b.xlsx"}, "ports oocl: unknown option --b.xlsx"},
      {{"feed", "-lead.xlsx"}, "feed: unknown option \"-lead.xlsx\""},
      {{"convert", "oocl", "x.xlsx", "--port-codes"}, "--port-codes needs a PATH"},
      {{"feed", "x.xlsx", "--screen"}, "feed: --screen needs a size WxH"},
  };
  for (const auto& c : cases) {
    const test::CliRun run = test::runCli(c.args, dir.path().string());
    EXPECT_EQ(run.exitCode, 2) << c.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  // Only the first "--" ends the options; a second is a file's name.
  const test::CliRun run = test::runCli({"dump", "--", "--"}, dir.path().string());
  // Exit code 1, not 2: the arguments were accepted and the job itself failed, because the
  // directory has no file named "--".
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("cannot open \"--\""), std::string::npos) << run.err;
}

}  // namespace
}  // namespace ratedesk
