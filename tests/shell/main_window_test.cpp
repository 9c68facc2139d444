#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QtTest/QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "shell/device_id.h"
#include "shell/job_records.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

QAbstractButton* button(QWidget& w, const char* name) {
  auto* b = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
  // EXPECT records the failure but does not stop the test, so null can still reach the caller.
  EXPECT_NE(b, nullptr) << name;
  return b;
}

// Gives null both for a missing object and for one that is not a QFrame, without recording a
// failure.
QFrame* frame(QWidget& w, const char* name) { return w.findChild<QFrame*>(QString::fromLatin1(name)); }

TEST(MainWindow, BuiltFromItsFormHiddenWithBothFramesHidden) {
  test::qtApp();
  Window w;
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.geometry(), QRect(1020, 100, 341, 501));
  EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(w.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(w.styleSheet(), "QToolTip{color: white; background-color: #1d2b3a; border: 4px solid green; font: 8pt}");
  ASSERT_NE(frame(w, "frame_2"), nullptr);
  ASSERT_NE(frame(w, "excelFrame"), nullptr);
  // A child of a hidden window always counts as not visible, so the checks on the frames mean
  // something only after show().
  w.show();
  EXPECT_FALSE(frame(w, "frame_2")->isVisible());
  EXPECT_FALSE(frame(w, "excelFrame")->isVisible());

  const std::pair<const char*, const char*> tooltips[] = {
      {"pushButton", "Home"},
      {"Bexcel", "Cargowise Excel Template RPA"},
      {"btnHyundai", "Excel automation for Hyundai"},
      {"btnOOCL", "Excel automation for OOCL"},
      {"btnHSUD", "Excel automation for HSUD"},
      {"BNotify", "Rate Difference Finder RPA"},
      {"Bcargo", "Cargowise Rate Feeding RPA"},
      {"Balarm", "Notifications"},
      {"Bmin", "minimize"},
      {"Bclose", "close"},
  };
  for (const auto& [name, tip] : tooltips) {
    auto* b = button(w, name);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->toolTip(), tip) << name;
    EXPECT_FALSE(b->icon().isNull()) << name;  // every button carries its drawn icon
  }
}

TEST(MainWindow, HomeTogglesFrame2AndTheExcelFrameStaysShown) {
  test::qtApp();
  Window w;
  w.show();
  QFrame* menu = frame(w, "frame_2");
  QFrame* excel = frame(w, "excelFrame");
  // The hint that asks for Home shows only while no job button does.
  QLabel* hint = w.findChild<QLabel*>(QStringLiteral("emptyHint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  std::vector<bool> seen;
  std::vector<bool> hinted;
  // Three presses give shown, hidden, shown for the menu, and the hint is its exact opposite as
  // long as the excel frame is closed.
  for (int press = 0; press < 3; ++press) {
    QTest::mouseClick(button(w, "pushButton"), Qt::LeftButton);
    seen.push_back(menu->isVisible());
    hinted.push_back(hint->isVisible());
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(hinted, (std::vector<bool>{false, true, false}));

  QTest::mouseClick(button(w, "Bexcel"), Qt::LeftButton);
  EXPECT_TRUE(excel->isVisible());
  // Unlike Home, this button only shows its frame: a second click must not hide it again.
  QTest::mouseClick(button(w, "Bexcel"), Qt::LeftButton);
  EXPECT_TRUE(excel->isVisible());
  QTest::mouseClick(button(w, "pushButton"), Qt::LeftButton);  // hides frame_2 only
  EXPECT_FALSE(menu->isVisible());
  EXPECT_TRUE(excel->isVisible());
  EXPECT_FALSE(hint->isVisible());  // the carrier buttons are shown
}

// Every button of both windows shows where the keyboard focus is: drawn
// with the focus, it looks different from without.
TEST(MainWindow, EveryButtonOfBothWindowsMarksTheFocus) {
  test::qtApp();
  UI login;
  Window main;
  main.show();
  // Both frames are opened first, because a button inside a hidden frame cannot take the focus.
  QTest::mouseClick(button(main, "pushButton"), Qt::LeftButton);
  QTest::mouseClick(button(main, "Bexcel"), Qt::LeftButton);
  for (QWidget* window : {static_cast<QWidget*>(&login), static_cast<QWidget*>(&main)}) {
    window->activateWindow();
    // Makes Qt treat the window as active at once, without waiting for the window system;
    // hasFocus() would otherwise stay false.
    QApplication::setActiveWindow(window);
    const auto buttons = window->findChildren<QAbstractButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    for (QAbstractButton* b : buttons) {
      SCOPED_TRACE(b->objectName().toStdString());
      EXPECT_NE(b->focusPolicy() & Qt::TabFocus, 0);  // reachable with Tab
      // Takes the focus off the button, so that it is first drawn without it. Each button is
      // compared with its own picture, so no reference images are needed.
      window->setFocus();
      const QImage without = b->grab().toImage();
      b->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(b->hasFocus());
      EXPECT_NE(b->grab().toImage(), without);
    }
  }
}

TEST(MainWindow, AlarmDoesNothingButShowItsTooltip) {
  test::qtApp();
  test::StandInJobLog jobLog;
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  Window w;
  w.show();
  QAbstractButton* alarm = button(w, "Balarm");
  QTest::mouseClick(alarm, Qt::LeftButton);
  // Runs the event loop briefly, so that anything the click had queued would show up before the
  // checks that nothing happened.
  QTest::qWait(20);
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(frame(w, "frame_2")->isVisible());
  EXPECT_FALSE(frame(w, "excelFrame")->isVisible());
  EXPECT_TRUE(desk.eventLines().empty());
  EXPECT_TRUE(jobLog.server().pushes().empty());

  const QPoint centre = alarm->rect().center();
  // Sending the help event directly avoids the hover delay and the need for a real mouse pointer.
  QHelpEvent hover(QEvent::ToolTip, centre, alarm->mapToGlobal(centre));
  QApplication::sendEvent(alarm, &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Notifications");
  // The tooltip takes the window's tooltip style: white text.
  QLabel* tip = nullptr;
  // Qt draws tooltips in a private top-level label class, which can be recognised only by its
  // class name.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QTipLabel") && widget->isVisible()) tip = qobject_cast<QLabel*>(widget);
  }
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->palette().color(QPalette::WindowText), QColor(Qt::white));
  // The tooltip is a window of its own and could otherwise stay visible into a later test.
  QToolTip::hideText();
}

TEST(MainWindow, MinimiseAndClose) {
  test::qtApp();
  Window w;
  w.show();
  QTest::mouseClick(button(w, "Bmin"), Qt::LeftButton);
  EXPECT_TRUE(w.isMinimized());
  // Brings the window back from its minimised state, so that the close button is clicked on a
  // window that is really shown.
  w.showNormal();
  QTest::mouseClick(button(w, "Bclose"), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
}

TEST(MainWindow, EachJobButtonRunsItsJobKind) {
  test::qtApp();
  const std::pair<const char*, JobKind> cases[] = {
      {"btnHyundai", JobKind::Hyundai},     {"btnOOCL", JobKind::Oocl},       {"btnHSUD", JobKind::Hsud},
      {"BNotify", JobKind::RateDifference}, {"Bcargo", JobKind::RateFeeding},
  };
  // One window serves all the cases, so each run also shows that the failed one before it left the
  // buttons working.
  Window w;
  w.show();
  QTest::mouseClick(button(w, "pushButton"), Qt::LeftButton);
  QTest::mouseClick(button(w, "Bexcel"), Qt::LeftButton);
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    // Created afresh for each job, so exactly one push is expected every time and no events carry
    // over from the previous job.
    test::StandInJobLog jobLog;
    ScriptedDesk desk;  // every file dialog cancelled: the run fails
    ScopedDesk installed(desk);
    QTest::mouseClick(button(w, name), Qt::LeftButton);
    const auto pushes = jobLog.server().pushes();
    // The job is recorded even though its run fails, and the node path tells which kind the button
    // started.
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].path, test::pushPath(jobNodePath(kind, deviceId())));
    ASSERT_FALSE(desk.eventLines().empty());
    EXPECT_EQ(desk.eventLines().back(), "error Error: Invalid Excel File");
    EXPECT_TRUE(w.isVisible());  // the window stays usable
  }
}

// Rate feeding ends in another program's window; the main window comes back
// in front with the keyboard, also after a failed run.
TEST(MainWindow, RateFeedingEndsWithTheWindowActiveAgain) {
  test::qtApp();
  Window w;
  w.show();
  QTest::mouseClick(button(w, "pushButton"), Qt::LeftButton);
  QWidget rateEntry;  // stands for the screen the feed clicked into
  rateEntry.show();
  rateEntry.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&rateEntry));
  test::StandInJobLog jobLog;
  ScriptedDesk desk;  // the dialog cancelled: the run fails
  ScopedDesk installed(desk);
  button(w, "Bcargo")->click();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(desk.eventLines().back(), "error Error: Invalid Excel File");
}

TEST(MainWindow, ExecuteRunsUntilTheWindowCloses) {
  test::qtApp();
  bool shown = false;
  // Registered before execute(), which returns only after the window has closed; without this
  // click the test would not end.
  test::whenShown<Window>([&](Window* w) {
    shown = true;
    button(*w, "Bclose")->click();
  });
  Window::execute();
  EXPECT_TRUE(shown);
}

// A form file written into a scratch working directory, from the real form with an edit.
struct FormCase {
  const char* name;
  std::string from;  // text of the real form to replace ("" writes no file)
  std::string to;
  // Only a part of the error text, searched for in the whole message.
  std::string reason;
};

TEST(MainWindow, AMissingOrIncompleteFormIsAClearFailure) {
  test::qtApp();
  // Read before the working directory changes, and used as the unaltered source for every case.
  const std::string form = test::readFile(RATEDESK_RUNTIME_DIR "/UserInterface.ui");
  // Each edit breaks one thing. Renaming "Bclose" leaves no object of that name, while changing a
  // class keeps the name but gives an object of the wrong type, which must be reported with both
  // types.
  const FormCase cases[] = {
      {"no form file", "", "", "cannot open the form file \"UserInterface.ui\""},
      {"not a form", "<ui", "<uiX", "\"UserInterface.ui\" is not a readable form"},
      {"an object missing", "name=\"Bclose\"", "name=\"Bclosed\"", "holds no object \"Bclose\""},
      {"a frame that is no frame", "class=\"QFrame\" name=\"excelFrame\"", "class=\"QWidget\" name=\"excelFrame\"",
       "the object \"excelFrame\" is a QWidget, not a QFrame"},
      {"a button that is no button", "class=\"QToolButton\" name=\"BNotify\"", "class=\"QLabel\" name=\"BNotify\"",
       "the object \"BNotify\" is a QLabel, not a QAbstractButton"},
  };
  const auto previous = std::filesystem::current_path();
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    if (!c.from.empty()) {
      std::string text = form;
      const auto at = text.find(c.from);
      // Fails if the real form no longer contains the text to replace. It returns from the test,
      // which is harmless here because the working directory has not been changed yet.
      ASSERT_NE(at, std::string::npos);
      text.replace(at, c.from.size(), c.to);
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before the window reads it.
      std::ofstream(dir.file("UserInterface.ui")) << text;
    }
    std::filesystem::current_path(dir.path());
    const std::string reason = test::failureReason([] { Window w; });
    EXPECT_NE(reason.find(c.reason), std::string::npos) << "the reason: " << reason;
    // Restored in every round, before the scratch directory goes out of scope.
    std::filesystem::current_path(previous);
  }
}

TEST(MainWindow, AFifoInPlaceOfTheFormIsRefusedAtOnce) {
  test::qtApp();
  test::ScratchDir dir;
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
  // The window must therefore look at the file's type first, or this test would hang.
  ASSERT_EQ(::mkfifo(dir.file("UserInterface.ui").c_str(), 0600), 0);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const std::string reason = test::failureReason([] { Window w; });
  // Put back before the check, so the later tests find their forms whatever the result.
  std::filesystem::current_path(previous);
  EXPECT_NE(reason.find("cannot open the form file \"UserInterface.ui\" in the working directory: it is a FIFO"),
            std::string::npos)
      << reason;
}

}  // namespace
}  // namespace ratedesk
