// Rate feeding by the Windows build under Wine: ratedesk-cli.exe feed sends
// its clicks and keys through SendInput into the Windows build of the
// stand-in rate entry screen, full screen on a virtual display with openbox.
// Runs only when RATEDESK_WINDOWS_BUILD names the build.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sheets/value.h"
#include "tests/feeding/varied_column.h"
#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"
#include "tests/wine/wine_session.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kFirstStart{120};  // Wine's first start of a Qt program is slow
constexpr std::chrono::seconds kFeedTimeout{120};

// A line a Windows program wrote to a pipe, without the carriage return of
// the C runtime's text mode.
std::string windowsLine(test::LinePipe& pipe, std::chrono::seconds timeout) {
  std::string line = pipe.readLine(timeout);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// A run's screen: its size, and the stand-in's Qt scale (QT_SCALE_FACTOR).
struct RunScreen {
  int width;
  int height;
  int scale;
};

// Many values, run after run, each in its row: the positions scaled from
// the reference screen to the screen's pixels, the value field's focus and
// the order of clicks and keys must all hold under Wine as on Windows. The
// last run is on a Full HD screen whose receiver counts in logical pixels,
// twice as large as the device's.
TEST(WineFeeding, AHundredValuesLandInTheirRowsRunAfterRun) {
  if (const std::string missing = test::windowsBuildMissing(); !missing.empty()) GTEST_SKIP() << missing;
  const std::vector<RunScreen> runs = {{1366, 768, 1}, {1366, 768, 1}, {1920, 1080, 2}};
  constexpr int kValues = 100;
  const test::VariedColumn column = test::variedColumn(kValues);
  test::ScratchDir dir;
  const std::string rates = test::saveColumnA(dir.file("rates.xlsx"), column.values);

  std::optional<test::VirtualDisplay> display;
  std::optional<test::WindowManager> manager;
  std::optional<test::WineSession> wine;
  for (std::size_t run = 0; run < runs.size(); ++run) {
    const RunScreen screen = runs[run];
    SCOPED_TRACE("run " + std::to_string(run + 1) + " of " + std::to_string(runs.size()) + ", on " +
                 std::to_string(screen.width) + " x " + std::to_string(screen.height));
    if (run == 0 || screen.width != runs[run - 1].width || screen.height != runs[run - 1].height) {
      wine.reset();
      manager.reset();
      display.emplace(dir.file("xvfb.log"), screen.width, screen.height);
      ASSERT_FALSE(display->name().empty());
      manager.emplace(*display, dir.file("openbox.log"));
      ASSERT_TRUE(manager->running());
      wine.emplace(*display, dir.file("wine.log"));
      ASSERT_TRUE(wine->ready());
    }
    const fs::path landedFile = dir.path() / ("landed" + std::to_string(run + 1) + ".txt");
    test::LinePipe standinOut;
    test::Process standin(
        wine->toolCommand("rate_entry_standin", {test::windowsPath(landedFile)}),
        test::ProcessSetup{.environment = wine->environment({"QT_SCALE_FACTOR=" + std::to_string(screen.scale)}),
                           .logFile = dir.file("standin.log"),
                           .stdoutFd = standinOut.writeEnd()});
    standinOut.closeWriteEnd();
    ASSERT_EQ(windowsLine(standinOut, kFirstStart), "ready") << test::readFile(dir.file("standin.log"));

    test::LinePipe feedOut;
    test::Process feed(
        wine->command("ratedesk-cli", {"feed", test::windowsPath(rates)}),
        test::ProcessSetup{
            .environment = wine->environment(), .logFile = dir.file("feed.log"), .stdoutFd = feedOut.writeEnd()});
    feedOut.closeWriteEnd();
    const std::string answer = windowsLine(feedOut, kFeedTimeout);
    ASSERT_EQ(feed.waitExit(kFeedTimeout), 0) << test::readFile(dir.file("feed.log"));
    EXPECT_EQ(answer, "{\"value_count\":" + std::to_string(kValues - 3) + "}") << test::readFile(dir.file("feed.log"));

    // Wine moves the X focus to the window the feed clicked in its own time:
    // F12 goes to that window as a clerk's key would.
    const std::string window = test::waitForWindow(*display, "rate_entry_standin");
    ASSERT_FALSE(window.empty());
    test::focusWindow(*display, window);
    test::pressKey(*display, "F12");
    ASSERT_EQ(standin.waitExit(std::chrono::seconds(30)), 0) << test::readFile(dir.file("standin.log"));
    ASSERT_EQ(test::readFile(landedFile.string()), column.landed);
  }
}

}  // namespace
}  // namespace ratedesk
