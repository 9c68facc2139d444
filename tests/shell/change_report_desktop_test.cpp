// The change report window on a real X display (Xvfb with openbox), driven
// by clicks and keys through xdotool: filtered by its class boxes, saved
// through its save dialog, the workbook read back and set beside the one
// that ratedesk-cli changes --xlsx writes for the same pair.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sheets/workbook.h"
#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kTimeout{15};

std::string screenshotPath(const std::string& name) {
  const fs::path folder = fs::path(RATEDESK_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  return (folder / (name + ".png")).string();
}

TEST(ChangeReportDesktop, FilteredByItsBoxesAndSavedThroughItsDialog) {
  if (!test::desktopToolsPresent() || !test::windowManagerPresent()) {
    GTEST_SKIP() << "Xvfb, openbox, xdotool or ImageMagick is not installed";
  }
  test::ScratchDir dir;
  fs::copy_file(test::sourcePath("tests/changes/golden/added_and_removed/old.xls"), dir.file("March.xls"));
  fs::copy_file(test::sourcePath("tests/changes/golden/added_and_removed/new.xlsx"), dir.file("April.xlsx"));
  test::VirtualDisplay display(dir.file("xvfb.log"));
  ASSERT_FALSE(display.name().empty()) << test::readFile(dir.file("xvfb.log"));
  test::WindowManager manager(display, dir.file("openbox.log"));
  ASSERT_TRUE(manager.running());

  // A fixture, spared the leak check as the other windows of the desktop
  // tests are: a plugin that Qt unloads at exit leaves a leak no name matches.
  test::LinePipe out;
  test::Process viewer({RATEDESK_RUNTIME_DIR "/change_report_viewer", dir.file("March.xls"), dir.file("April.xlsx")},
                       test::ProcessSetup{.environment = test::qtEnvironment(display, "detect_leaks=0"),
                                          .logFile = dir.file("viewer.log"),
                                          .stdoutFd = out.writeEnd()});
  out.closeWriteEnd();
  ASSERT_EQ(out.readLine(kTimeout), "ready") << test::readFile(dir.file("viewer.log"));
  std::map<std::string, std::pair<int, int>> at;
  for (std::string line = out.readLine(kTimeout); line != "end" && !line.empty(); line = out.readLine(kTimeout)) {
    std::istringstream fields(line);
    std::string name;
    int x = 0, y = 0;
    fields >> name >> x >> y;
    at[name] = {x, y};
  }
  for (const char* name : {"changeClass_unchanged", "changeClass_new", "saveChangeReport", "closeChangeReport"}) {
    ASSERT_EQ(at.count(name), 1u) << name;
  }
  const auto click = [&](const char* name) { test::clickAt(display, at[name].first, at[name].second); };

  const std::string window = test::waitForWindow(display, "Changes route by route");
  ASSERT_FALSE(window.empty());
  test::screenshot(display, window, screenshotPath("change_report_window"));
  click("changeClass_unchanged");
  click("changeClass_new");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::screenshot(display, window, screenshotPath("change_report_filtered"));

  click("saveChangeReport");
  const std::string dialog = test::waitForWindow(display, "Save Change Report");
  ASSERT_FALSE(dialog.empty()) << test::readFile(dir.file("viewer.log"));
  test::screenshot(display, dialog, screenshotPath("change_report_save_dialog"));
  test::focusWindow(display, dialog);
  test::pressKey(display, "ctrl+a");  // the name offered, March_changes.xlsx, is replaced
  test::typeText(display, dir.file("report.xlsx"));
  test::pressKey(display, "Return");
  for (int i = 0; i < 100 && !fs::exists(dir.file("report.xlsx")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(dir.file("report.xlsx"))) << test::readFile(dir.file("viewer.log"));
  click("closeChangeReport");
  EXPECT_EQ(out.readLine(kTimeout), "shown decreased removed removed removed");
  EXPECT_EQ(viewer.waitExit(kTimeout), 0) << test::readFile(dir.file("viewer.log"));

  // The whole report, not the lines shown: the workbook changes --xlsx writes.
  const test::CliRun cli =
      test::runCli({"changes", dir.file("March.xls"), dir.file("April.xlsx"), "--xlsx", dir.file("cli.xlsx")});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  EXPECT_EQ(test::describeSavedBook(dir.file("report.xlsx")), test::describeSavedBook(dir.file("cli.xlsx")));
  EXPECT_EQ(test::readFile(dir.file("report.xlsx")), test::readFile(dir.file("cli.xlsx")));
  const Sheet sheet = openFirstSheet(dir.file("report.xlsx"));
  EXPECT_EQ(sheet.rows(), 16u);
  EXPECT_EQ(sheet.at(3, 3), Value::text("decreased"));
  EXPECT_EQ(sheet.at(3, 6), Value::number(-100));
}

}  // namespace
}  // namespace ratedesk
