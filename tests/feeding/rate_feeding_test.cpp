/*
 * Runs the whole feeding job in-process against two fakes: a scripted desk that answers the file
 * dialog and records what was shown, and a recording device that logs clicks, keys and typed text
 * instead of sending them. Both must be installed through their scoped objects before
 * CargoWiseRPA() is called, since the job takes no arguments. The tests then compare the two logs
 * with the exact expected sequence, so the order of steps is checked as well as the values.
 */
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feeding/input_device.h"
#include "feeding/rate_feeding.h"
#include "feeding/recording_input_device.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using Lines = std::vector<std::string>;

TEST(CargoWiseRPA, TypesColumnAOfTheChosenWorkbookAndReportsTheValueCount) {
  test::ScratchDir dir;
  const std::string path =
      test::saveColumnA(dir.file("rates.xlsx"),
                        {Value::number(12.99), Value::text(" 42 "), Value::boolean(true), Value::error(error_code::kNA),
                         Value::number(-0.5), Value::text("007"), Value::number(1e20)});
  ScriptedDesk desk({path});
  ScopedDesk installedDesk(desk);
  RecordingInputDevice device({1366, 768});
  ScopedInputDevice installedDevice(device);

  // The result is three less than the number of values fed: seven cells give 4.
  EXPECT_EQ(CargoWiseRPA(), 4);
  EXPECT_EQ(desk.eventLines(),
            (Lines{"open Select excel file @ C:/", "information Process Status: Process Completed"}));
  // From the fourth value on, the job clicks the third visible row again and presses Down to reach
  // the next one. The grid scrolls with the selection, so the same click position serves every
  // later row.
  const Lines loop = {"click 60 287", "key Down", "click 728 354"};
  Lines expected = {"click 60 252", "click 728 354", "type 12",       "click 62 270", "click 728 354",
                    "type 42",      "click 60 287",  "click 728 354", "type 1"};
  for (const char* text : {"42", "0", "7", "100000000000000000000"}) {
    expected.insert(expected.end(), loop.begin(), loop.end());
    expected.push_back(std::string("type ") + text);
  }
  EXPECT_EQ(device.lines(), expected);
}

TEST(CargoWiseRPA, FailsBeforeAnyInputWhenNoWorkbookIsRead) {
  test::ScratchDir dir;
  const std::string notAWorkbook = dir.file("rates.xls");
  std::ofstream(notAWorkbook) << "Port,Rate\nBusan,1200\n";
  // An empty answer list stands for a cancelled dialog. The dialog is still logged in each case,
  // but the device must stay untouched.
  const struct {
    const char* name;
    std::vector<std::string> answers;
  } cases[] = {
      {"a cancelled dialog", {}},
      {"a file that is not a workbook", {notAWorkbook}},
      {"a missing file", {dir.file("gone.xlsx")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDesk desk(c.answers);
    ScopedDesk installedDesk(desk);
    RecordingInputDevice device({1366, 768});
    ScopedInputDevice installedDevice(device);
    EXPECT_THROW(CargoWiseRPA(), OpenError);
    EXPECT_TRUE(device.events().empty());
    EXPECT_EQ(desk.eventLines(), (Lines{"open Select excel file @ C:/"}));
  }
}

TEST(CargoWiseRPA, AFailingCellEndsTheJobWithoutTheCompletionMessage) {
  test::ScratchDir dir;
  const std::string path = test::saveColumnA(dir.file("rates.xlsx"), {Value::number(1), Value::number(2)});
  ScriptedDesk desk({path});
  ScopedDesk installedDesk(desk);
  RecordingInputDevice device({1366, 768});
  ScopedInputDevice installedDevice(device);

  // The sheet ends at A2, and the third value is read only after its row and value field were
  // clicked. The log therefore ends with two clicks and no typing.
  EXPECT_THROW(CargoWiseRPA(), SheetError);
  EXPECT_EQ(desk.eventLines(), (Lines{"open Select excel file @ C:/"}));
  EXPECT_EQ(device.lines(), (Lines{"click 60 252", "click 728 354", "type 1", "click 62 270", "click 728 354", "type 2",
                                   "click 60 287", "click 728 354"}));
}

TEST(CargoWiseRPA, WithoutAnInputDeviceFailsBeforeAnyInput) {
  test::ScratchDir dir;
  ScriptedDesk desk(
      {test::saveColumnA(dir.file("rates.xlsx"), {Value::number(1), Value::number(2), Value::number(3)})});
  ScopedDesk installedDesk(desk);
  // The dialog comes before the device is needed, so its event is logged even here.
  EXPECT_THROW(CargoWiseRPA(), InputError);
  EXPECT_EQ(desk.eventLines(), (Lines{"open Select excel file @ C:/"}));
}

}  // namespace
}  // namespace ratedesk
