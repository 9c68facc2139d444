// Rate feeding on a real X desktop: Xvfb, bare or with a window manager, the
// stand-in rate entry screen full screen on it, and the job's input sent
// through XTest.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feeding/feed_sequence.h"
#include "feeding/rate_feeding.h"
#include "feeding/x11_input_device.h"
#include "sheets/desk/scripted_desk.h"
#include "tests/feeding/varied_column.h"
#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Column A of the workbook fed in, and the rows it must land in: values typed
// twice in a row (across clicks only, and across a Down), negative numbers,
// repeated digits, more rows than the grid shows.
const std::vector<Value> kColumnA = {
    Value::number(1250), Value::text("11"),   Value::text("11"),   Value::number(-3.7),
    Value::text("-42"),  Value::number(11),   Value::number(11),   Value::number(100),
    Value::text("007"),  Value::number(1e20), Value::number(-0.5), Value::text(" +7 "),
};
constexpr const char* kLanded =
    "row 1 1250\nrow 2 11\nrow 3 11\nrow 4 -3\nrow 5 -42\nrow 6 11\nrow 7 11\nrow 8 100\nrow 9 7\n"
    "row 10 100000000000000000000\nrow 11 0\nrow 12 7\n";

constexpr std::chrono::seconds kStartTimeout{15};  // the stand-in comes up in well under a second here

using test::Desktop;

// Xvfb with one screen of the given size, openbox on it or not, and the
// stand-in rate entry screen full screen on it, writing the rows it got to
// landedFile when F12 ends it.
class ReferenceScreen {
 public:
  // Waits until the stand-in reports that it is up and focused; the extra
  // environment entries go to it (e.g. "QT_SCALE_FACTOR=2"). Fails the test
  // on any trouble; check ready().
  ReferenceScreen(Desktop desktop, int width, int height, const std::string& landedFile,
                  const std::vector<std::string>& standinEnv = {})
      : m_display("", width, height) {
    if (m_display.name().empty()) return;
    if (desktop == Desktop::WithWindowManager) {
      m_manager.emplace(m_display);
      if (!m_manager->running()) return;
    }
    // The stand-in, a fixture, is spared the leak check: a plugin that Qt
    // unloads at exit leaves a leak that can be neither attributed nor
    // suppressed by name.
    std::vector<std::string> env = test::qtEnvironment(m_display, "detect_leaks=0");
    env.insert(env.end(), standinEnv.begin(), standinEnv.end());
    test::LinePipe out;
    m_standin.emplace(std::vector<std::string>{RATEDESK_RUNTIME_DIR "/rate_entry_standin", landedFile},
                      test::ProcessSetup{.environment = env, .stdoutFd = out.writeEnd()});
    out.closeWriteEnd();
    if (out.readLine(kStartTimeout) != "ready") {
      ADD_FAILURE() << "the stand-in rate entry screen did not come up on " << m_display.name();
      return;
    }
    m_ready = true;
  }

  bool ready() const { return m_ready; }
  // ":N", the display to send input to.
  const std::string& display() const { return m_display.name(); }
  // Presses F12, which makes the stand-in write its rows and quit; gives its
  // exit status (0 when it wrote them; -1 when it did not end).
  int finish() {
    test::pressKey(m_display, "F12");
    return m_standin->waitExit(kStartTimeout).value_or(-1);
  }

 private:
  test::VirtualDisplay m_display;
  std::optional<test::WindowManager> m_manager;
  std::optional<test::Process> m_standin;  // ended before the manager and the display
  bool m_ready = false;
};

class FeedingDesktop : public testing::TestWithParam<Desktop> {
 protected:
  void SetUp() override {
    if (GetParam() == Desktop::WithWindowManager && !test::windowManagerPresent()) {
      GTEST_SKIP() << "openbox or xprop is not installed";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Desktops, FeedingDesktop, testing::Values(Desktop::Bare, Desktop::WithWindowManager),
                         [](const auto& info) { return test::desktopName(info.param); });

TEST_P(FeedingDesktop, TheCommandLineFeedsTheReferenceScreen) {
  test::ScratchDir dir;
  const std::string file = test::saveColumnA(dir.file("rates.xlsx"), kColumnA);
  ReferenceScreen desktop(GetParam(), 1366, 768, dir.file("landed.txt"));
  ASSERT_TRUE(desktop.ready());

  const std::string command = "DISPLAY=" + desktop.display() + " " +
                              test::shellQuote(RATEDESK_RUNTIME_DIR "/ratedesk-cli") + " feed " +
                              test::shellQuote(file) + " >" + test::shellQuote(dir.file("out.txt"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::readFile(dir.file("out.txt")), "{\"value_count\":9}\n");
  ASSERT_EQ(desktop.finish(), 0);
  EXPECT_EQ(test::readFile(dir.file("landed.txt")), kLanded);
}

TEST_P(FeedingDesktop, TheJobFeedsAFullHdScreenWhoseReceiverScalesByTwo) {
  test::ScratchDir dir;
  ScriptedDesk desk({test::saveColumnA(dir.file("rates.xlsx"), kColumnA)});
  ReferenceScreen desktop(GetParam(), 1920, 1080, dir.file("landed.txt"), {"QT_SCALE_FACTOR=2"});
  ASSERT_TRUE(desktop.ready());

  {
    X11InputDevice device(desktop.display());
    EXPECT_EQ(device.screenSize(), (ScreenSize{1920, 1080}));
    ScopedDesk installedDesk(desk);
    ScopedInputDevice installedDevice(device);
    EXPECT_EQ(CargoWiseRPA(), 9);
  }
  EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{"open Select excel file @ C:/",
                                                         "information Process Status: Process Completed"}));
  ASSERT_EQ(desktop.finish(), 0);
  EXPECT_EQ(test::readFile(dir.file("landed.txt")), kLanded);
}

// Many values, run after run: a click that the desktop holds back (a window
// manager handles it first) must still come before the keys that follow it.
// Under openbox, every one of 20 runs went wrong before clicks waited.
TEST_P(FeedingDesktop, AHundredValuesLandInTheirRowsRunAfterRun) {
  const int kRuns = GetParam() == Desktop::WithWindowManager ? 20 : 5;
  constexpr int kValues = 100;
  const test::VariedColumn column = test::variedColumn(kValues);
  test::ScratchDir dir;
  ScriptedDesk desk(std::vector<std::string>(static_cast<std::size_t>(kRuns),
                                             test::saveColumnA(dir.file("rates.xlsx"), column.values)));
  ScopedDesk installedDesk(desk);
  for (int run = 1; run <= kRuns; ++run) {
    const std::string landedFile = dir.file("landed" + std::to_string(run) + ".txt");
    ReferenceScreen desktop(GetParam(), 1366, 768, landedFile);
    ASSERT_TRUE(desktop.ready());
    {
      X11InputDevice device(desktop.display());
      ScopedInputDevice installedDevice(device);
      EXPECT_EQ(CargoWiseRPA(), kValues - 3);
    }
    ASSERT_EQ(desktop.finish(), 0);
    ASSERT_EQ(test::readFile(landedFile), column.landed) << "run " << run << " of " << kRuns;
  }
}

TEST_P(FeedingDesktop, TheX11DeviceTypesWithShiftOnlyWhereNeeded) {
  test::ScratchDir dir;
  ReferenceScreen desktop(GetParam(), 1366, 768, dir.file("landed.txt"));
  ASSERT_TRUE(desktop.ready());
  {
    X11InputDevice device(desktop.display());
    const ScreenSize screen = device.screenSize();
    const auto click = [&](ReferencePoint p) { device.click(scaled(p, screen).x, scaled(p, screen).y); };
    click(kRowPosition1);
    click(kValuePosition);
    EXPECT_THROW(device.type("1\xC3\xA9"), InputError);  // no key of a US keyboard gives an e acute
    device.type("Az+_-9 =");
    click(kRowPosition2);
    click(kValuePosition);
    device.type("0000");  // F12 commits it
  }
  ASSERT_EQ(desktop.finish(), 0);
  EXPECT_EQ(test::readFile(dir.file("landed.txt")), "row 1 Az+_-9 =\nrow 2 0000\n");
}

}  // namespace
}  // namespace ratedesk
