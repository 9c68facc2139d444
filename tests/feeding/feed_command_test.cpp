/*
 * Checks the feed command from outside, through its exit code, stdout and stderr. The tests save a
 * small column A to a workbook in a scratch directory, call the command through one helper that
 * can prefix an environment, and compare what it prints. Dry runs put the events on stdout and
 * need no display; the runs without that option are set up to fail before any input is sent. Exit
 * code 1 stands for a job that failed, 2 for a refused command line.
 */
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::CliRun;

// Runs ratedesk-cli feed with the arguments, after the environment prefix
// (e.g. "env -u DISPLAY").
CliRun runFeed(const test::ScratchDir&, std::vector<std::string> args, const std::string& prefix = "") {
  args.insert(args.begin(), "feed");
  return test::runCli(args, {}, prefix);
}

// Positions print unrounded: x 60 becomes 60 * 1920 / 1366 = 84.33..., and y 252 becomes 252 *
// 1080 / 768 = 354.375. The number -3.7 is cut toward zero to -3, and the fourth row repeats the
// third row's click, then adds a Down.
TEST(FeedCommand, DryRunPrintsTheEventsOneALine) {
  test::ScratchDir dir;
  const std::string file = test::saveColumnA(
      dir.file("rates.xlsx"), {Value::number(5), Value::text("11"), Value::text("11"), Value::number(-3.7)});
  const CliRun run = runFeed(dir, {file, "--screen", "1920x1080", "--dry-run"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "click 84.33382137628111 354.375\n"
            "click 1023.2503660322109 497.8125\n"
            "type 5\n"
            "click 87.14494875549049 379.6875\n"
            "click 1023.2503660322109 497.8125\n"
            "type 11\n"
            "click 84.33382137628111 403.59375\n"
            "click 1023.2503660322109 497.8125\n"
            "type 11\n"
            "click 84.33382137628111 403.59375\n"
            "key Down\n"
            "click 1023.2503660322109 497.8125\n"
            "type -3\n");
  // The closing status goes to stderr, so stdout holds nothing but events and can be compared
  // whole.
  EXPECT_EQ(run.err, "Process Status: Process Completed\n");
}

// A text cell must spell a whole number, so "12.5" stops the job, although a numeric cell with a
// fraction is merely cut. Both clicks for A2 have gone out by then; only its typing is absent.
TEST(FeedCommand, AFailingJobPrintsTheEventsSentBeforeItAndTheReason) {
  test::ScratchDir dir;
  const std::string file = test::saveColumnA(dir.file("rates.xlsx"), {Value::number(5), Value::text("12.5")});
  const CliRun run = runFeed(dir, {"--dry-run", "--screen", "1366x768", file});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "click 60 252\nclick 728 354\ntype 5\nclick 62 270\nclick 728 354\n");
  EXPECT_EQ(run.err, "ratedesk-cli: A2 holds \"12.5\", which is not a whole number\n");

  const CliRun missing = runFeed(dir, {dir.file("gone.xlsx"), "--screen", "1366x768", "--dry-run"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("gone.xlsx"), std::string::npos) << missing.err;
}

TEST(FeedCommand, WithoutADisplayTheRealFeedFailsClearly) {
  test::ScratchDir dir;
  const std::string file =
      test::saveColumnA(dir.file("rates.xlsx"), {Value::number(1), Value::number(2), Value::number(3)});
  const CliRun unset = runFeed(dir, {file}, "env -u DISPLAY");
  EXPECT_EQ(unset.exitCode, 1);
  EXPECT_EQ(unset.out, "");
  EXPECT_EQ(unset.err, "ratedesk-cli: no X display to send input to (DISPLAY is not set)\n");

  // A screen size without --dry-run still asks for a real feed, so this must fail on opening the
  // display. The test relies on no X server answering at :9731.
  const CliRun absent = runFeed(dir, {file, "--screen", "1366x768"}, "env DISPLAY=:9731");
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_EQ(absent.err, "ratedesk-cli: cannot open the X display \":9731\"\n");
}

// The X libraries are loaded only by the real feed: where the ones found are
// broken (here empty files found first on the library path), every other
// command still runs, and the feed fails naming the file it could not load.
TEST(FeedCommand, WithoutTheXLibrariesOnlyTheRealFeedFailsAndSaysWhy) {
  test::ScratchDir dir;
  const std::string file =
      test::saveColumnA(dir.file("rates.xlsx"), {Value::number(1), Value::number(2), Value::number(3)});
  // Each temporary stream creates its file and closes it within the statement, so both exist with
  // zero length before the first command starts.
  for (const char* name : {"libX11.so.6", "libXtst.so.6"}) std::ofstream(dir.file(name), std::ios::binary);
  const std::string prefix = "env LD_LIBRARY_PATH=" + test::shellQuote(dir.path().string());

  const CliRun version = test::runCli({"--version"}, {}, prefix);
  EXPECT_EQ(version.exitCode, 0) << version.err;
  const CliRun dryRun = runFeed(dir, {file, "--screen", "1366x768", "--dry-run"}, prefix);
  EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;

  // DISPLAY is set so that an unset one cannot be the reason for the failure. The expected text
  // names libX11, so that library must be tried before libXtst; its ending is the system loader's
  // own wording.
  const CliRun real = runFeed(dir, {file, "--screen", "1366x768"}, prefix + " DISPLAY=:9731");
  EXPECT_EQ(real.exitCode, 1);
  EXPECT_EQ(real.out, "");
  EXPECT_EQ(real.err,
            "ratedesk-cli: the X libraries cannot be loaded: " + dir.file("libX11.so.6") + ": file too short\n");
}

// No workbook is saved here, so status 2 rather than 1 shows that bad arguments are reported ahead
// of a missing file. The sizes include a zero side, a missing side, a sign, a third number, a
// width of 100001 and one too large for 32 bits.
TEST(FeedCommand, UsageErrors) {
  test::ScratchDir dir;
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{}, "feed needs a FILE"},
      {{"a.xlsx", "b.xlsx"}, "feed takes one FILE"},
      {{"a.xlsx", "--fast"}, "feed: unknown option \"--fast\""},
      {{"a.xlsx", "--dry-run"}, "feed: --dry-run needs --screen WxH"},
      {{"a.xlsx", "--screen"}, "feed: --screen needs a size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "0x768"}, "feed: \"0x768\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "1366x"}, "feed: \"1366x\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "x768"}, "feed: \"x768\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "1366*768"}, "feed: \"1366*768\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "-5x5"}, "feed: \"-5x5\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "13a6x768"}, "feed: \"13a6x768\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "1366x768x24"}, "feed: \"1366x768x24\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "100001x768"}, "feed: \"100001x768\" is not a screen size WxH, e.g. 1366x768"},
      {{"a.xlsx", "--screen", "99999999999x768"}, "feed: \"99999999999x768\" is not a screen size WxH, e.g. 1366x768"},
  };
  for (const auto& c : cases) {
    const CliRun run = runFeed(dir, c.args);
    EXPECT_EQ(run.exitCode, 2) << c.reason;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("ratedesk-cli: ") + c.reason + "\n(ratedesk-cli --help lists the commands)\n");
  }
}

}  // namespace
}  // namespace ratedesk
