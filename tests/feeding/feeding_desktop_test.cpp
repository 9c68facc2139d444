// Rate feeding on a real X desktop: Xvfb, the stand-in rate entry screen full
// screen on it, and the job's input sent through XTest.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feeding/feed_sequence.h"
#include "feeding/rate_feeding.h"
#include "feeding/x11_input_device.h"
#include "sheets/output_book.h"
#include "sheets/desk/scripted_desk.h"
#include "tests/feeding/desktop_session.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Column A of the workbook fed in, and the rows it must land in: values typed
// twice in a row (across clicks only, and across a Down), negative numbers,
// repeated digits, more rows than the grid shows.
const std::vector<Value> kColumnA = {
    Value::number(1250),  Value::text("11"),   Value::text("11"),      Value::number(-3.7),
    Value::text("-42"),   Value::number(11),   Value::number(11),      Value::number(100),
    Value::text("007"),   Value::number(1e20), Value::number(-0.5),    Value::text(" +7 "),
};
constexpr const char* kLanded =
    "row 1 1250\nrow 2 11\nrow 3 11\nrow 4 -3\nrow 5 -42\nrow 6 11\nrow 7 11\nrow 8 100\nrow 9 7\n"
    "row 10 100000000000000000000\nrow 11 0\nrow 12 7\n";

std::string saveColumnA(const test::ScratchDir& dir) {
  OutputBook book;
  for (std::size_t i = 0; i < kColumnA.size(); ++i) book.set(i + 1, 1, kColumnA[i]);
  const std::string path = dir.file("rates.xlsx");
  book.save(path);
  return path;
}

TEST(FeedingDesktop, TheCommandLineFeedsTheReferenceScreen) {
  test::ScratchDir dir;
  const std::string file = saveColumnA(dir);
  test::DesktopSession desktop(1366, 768, dir.file("landed.txt"));
  ASSERT_TRUE(desktop.ready());

  const std::string command = "DISPLAY=" + desktop.display() + " " +
                              test::shellQuote(RATEDESK_RUNTIME_DIR "/ratedesk-cli") + " feed " +
                              test::shellQuote(file) + " >" + test::shellQuote(dir.file("out.txt"));
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(test::readFile(dir.file("out.txt")), "{\"value_count\":9}\n");
  ASSERT_EQ(desktop.finish(), 0);
  EXPECT_EQ(test::readFile(dir.file("landed.txt")), kLanded);
}

TEST(FeedingDesktop, TheJobFeedsAFullHdScreenWhoseReceiverScalesByTwo) {
  test::ScratchDir dir;
  ScriptedDesk desk({saveColumnA(dir)});
  test::DesktopSession desktop(1920, 1080, dir.file("landed.txt"), {"QT_SCALE_FACTOR=2"});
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

TEST(FeedingDesktop, TheX11DeviceTypesWithShiftOnlyWhereNeeded) {
  test::ScratchDir dir;
  test::DesktopSession desktop(1366, 768, dir.file("landed.txt"));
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
    device.type("0000");
    device.press(Key::Down);
  }
  ASSERT_EQ(desktop.finish(), 0);
  EXPECT_EQ(test::readFile(dir.file("landed.txt")), "row 1 Az+_-9 =\nrow 2 0000\n");
}

}  // namespace
}  // namespace ratedesk
