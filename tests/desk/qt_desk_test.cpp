/*
 * Drives the real Qt dialogs and message boxes of the desk from inside their own modal loops. A
 * desk call blocks until its window closes, so a test first arms a handler with whenModal, then
 * makes the call, and checks afterwards what the handler noted. Handlers have to close their
 * window, or the call would not return. A window opened from within another needs its own handler,
 * armed before the click that opens it. The application object must exist before any widget, hence
 * the qtApp call that starts the tests.
 */
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextEdit>
#include <QtTest/QTest>

#include "sheets/desk/qt_desk.h"
#include "sheets/errors.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::whenModal;

// Filled while the dialog is open and compared after the call has returned. native starts as true
// and ownerHidden as false, the opposite of what is expected, so a handler that never ran fails
// the test.
struct Seen {
  QString title;
  QString directory;
  QStringList filters;
  QString selectedFilter;
  bool native = true;
  QString ownerIconName;
  bool ownerHidden = false;
};

TEST(QtDesk, FileDialogAnsweredByTyping) {
  test::qtApp();
  test::ScratchDir dir;
  const std::string chosen = dir.file("March.xls");
  // The content does not matter: openFile gives back a path and is not asked to read the workbook.
  std::ofstream(chosen) << "x";

  Seen seen;
  whenModal<QFileDialog>([&](QFileDialog* dialog) {
    seen.title = dialog->windowTitle();
    seen.directory = dialog->directory().absolutePath();
    seen.filters = dialog->nameFilters();
    seen.selectedFilter = dialog->selectedNameFilter();
    // The test depends on Qt's own dialog: a native one has no fileNameEdit child to type into.
    seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    if (auto* owner = dialog->parentWidget()) {
      seen.ownerHidden = !owner->isVisible();
      seen.ownerIconName = owner->windowIcon().isNull() ? "none" : "icon";
    }
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failed ASSERT leaves only this handler, not the test around it.
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QString::fromStdString(chosen));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  QtDesk desk;
  EXPECT_EQ(desk.openFile("Select Hyundai Excel Sheet", dir.path().generic_string()), chosen);
  EXPECT_EQ(seen.title, "Select Hyundai Excel Sheet");
  EXPECT_EQ(seen.directory.toStdString(), dir.path().generic_string());
  EXPECT_EQ(seen.filters, (QStringList{"excel files (*.xls)", "all files (*.*)"}));
  EXPECT_EQ(seen.selectedFilter, "excel files (*.xls)");
  EXPECT_FALSE(seen.native);
  EXPECT_TRUE(seen.ownerHidden);
  EXPECT_EQ(seen.ownerIconName, "icon");
}

TEST(QtDesk, CancelGivesTheEmptyPath) {
  test::qtApp();
  whenModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  QtDesk desk;
  EXPECT_EQ(desk.openFile("Select excel file", "/"), "");
}

TEST(QtDesk, MissingIconFailsBeforeAnyDialog) {
  test::qtApp();
  test::ScratchDir dir;
  const auto previous = std::filesystem::current_path();
  // The icon is looked up by its bare name in the current folder, so an empty scratch folder makes
  // it missing. The folder is process-wide state and is restored further down, before the scratch
  // folder is removed.
  std::filesystem::current_path(dir.path());
  bool dialogShown = false;
  whenModal<QFileDialog>([&](QFileDialog* dialog) {
    dialogShown = true;
    dialog->reject();
  });
  QtDesk desk;
  EXPECT_THROW(desk.openFile("Select OOCL excel file", "/"), DeskError);
  // A FIFO of the icon's name is refused at once: reading it would wait for ever.
  ASSERT_EQ(::mkfifo("Tarvick.ico", 0600), 0);
  const std::string reason = test::failureReason<DeskError>([&] { desk.openFile("Select OOCL excel file", "/"); });
  EXPECT_NE(reason.find("it is a FIFO"), std::string::npos) << reason;
  std::filesystem::current_path(previous);
  // Lets the event loop run for a moment, so that a dialog opened late would still reach the
  // handler and set the flag.
  QTest::qWait(50);
  EXPECT_FALSE(dialogShown);
}

TEST(QtDesk, MessageBoxes) {
  test::qtApp();
  QStringList seen;
  auto answer = [&](QMessageBox* box) {
    // The icon is noted as its QMessageBox number: 1 for information, 2 for warning and 3 for
    // critical, which the error box uses.
    seen << box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
    box->accept();
  };
  QtDesk desk;
  // Armed again before each box, as one handler answers one window.
  whenModal<QMessageBox>(answer);
  desk.information("Process Status", "Process Completed");
  whenModal<QMessageBox>(answer);
  desk.warning("Warning", "5 POL mismatches found");
  whenModal<QMessageBox>(answer);
  desk.error("Error", "Invalid Excel File");
  EXPECT_EQ(seen, (QStringList{"Process Status|Process Completed|1", "Warning|5 POL mismatches found|2",
                               "Error|Invalid Excel File|3"}));
}

// The details go into the box's expandable detail text, under its text and
// with its icon; none without details.
TEST(QtDesk, BoxesWithDetails) {
  test::qtApp();
  QStringList seen;
  auto answer = [&](QMessageBox* box) {
    seen << box->windowTitle() + "|" + box->text() + "|" + box->detailedText() + "|" + QString::number(box->icon());
    box->accept();
  };
  QtDesk desk;
  whenModal<QMessageBox>(answer);
  desk.warning("Warning", "2 POL mismatches found", {.details = "\"Atlantis\" in H10 (2 rate lines): nothing close"});
  whenModal<QMessageBox>(answer);
  desk.warning("Warning", "2 POL mismatches found");
  whenModal<QMessageBox>(answer);
  desk.error("Error", "Invalid Excel File", {.details = "The HSUD conversion stopped: no file was chosen."});
  EXPECT_EQ(seen, (QStringList{"Warning|2 POL mismatches found|\"Atlantis\" in H10 (2 rate lines): nothing close|2",
                               "Warning|2 POL mismatches found||2",
                               "Error|Invalid Excel File|The HSUD conversion stopped: no file was chosen.|3"}));
}

// Finds a button by its exact label, or gives null when the box has none, which the callers can
// check before clicking.
QAbstractButton* buttonOf(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// A completion box lists what was written under its unchanged text; "Open
// Folder" asks the opener for the files' folder and, like the box's own
// buttons, leaves the box open until OK.
TEST(QtDesk, ACompletionBoxListsTheWrittenFilesAndOpensTheirFolder) {
  test::qtApp();
  std::vector<std::string> opened;
  // Captured by reference, so the same desk can be switched later from an opener that succeeds to
  // one that fails.
  bool opens = true;
  QtDesk desk([&](const std::string& folder) {
    opened.push_back(folder);
    return opens;
  });
  int reports = 0;
  QString informative;
  bool openAfterPresses = false;
  whenModal<QMessageBox>([&](QMessageBox* box) {
    informative = box->informativeText();
    ASSERT_NE(buttonOf(box, "Open Folder"), nullptr);
    ASSERT_NE(buttonOf(box, "Change Report..."), nullptr);
    buttonOf(box, "Open Folder")->click();
    buttonOf(box, "Change Report...")->click();
    buttonOf(box, "Change Report...")->click();
    // Pending events are handled before the box is looked at, so a click that closes it with a
    // delay would be noticed.
    QApplication::processEvents();
    openAfterPresses = box->isVisible();
    box->button(QMessageBox::Ok)->click();
  });
  desk.information("Process Status", "Process Completed",
                   {.writtenFiles = {"/r/Rate sheets/March_Filled.xls", "/r/Rate sheets/March_CubicValues.xls"},
                    .actions = {{"Change Report...", [&] { ++reports; }}}});
  // The shared folder is named once and the files follow by name only, in the order given.
  EXPECT_EQ(informative, "Written in /r/Rate sheets:\nMarch_Filled.xls\nMarch_CubicValues.xls");
  EXPECT_EQ(opened, std::vector<std::string>{"/r/Rate sheets"});
  EXPECT_EQ(reports, 2);
  EXPECT_TRUE(openAfterPresses);

  // An opener that cannot open the folder says so in a box of its own.
  opens = false;
  QString refusal;
  whenModal<QMessageBox>([&](QMessageBox* box) {
    // The warning opens inside the click on "Open Folder" and blocks it, so its handler must be
    // armed first. Once it is accepted, the click returns and OK can close the outer box.
    whenModal<QMessageBox>([&](QMessageBox* warning) {
      refusal = warning->text();
      warning->accept();
    });
    buttonOf(box, "Open Folder")->click();
    box->button(QMessageBox::Ok)->click();
  });
  desk.information("Process Status", "Process Completed", {.writtenFiles = {"/gone/March_Filled.xls"}});
  EXPECT_EQ(refusal, "The folder /gone could not be opened.");
}

// Wide enough for the whole title in a bold title font with a window
// manager's buttons beside it; once its details show, the box and its detail
// text can grow, and the text breaks paths after a "/".
TEST(QtDesk, TheBoxKeepsItsTitleWholeAndItsDetailsResizable) {
  test::qtApp();
  QFont bold = QApplication::font();
  bold.setBold(true);
  const int titleWidth = QFontMetrics(bold).horizontalAdvance("Process Status");
  int width = 0;
  bool fixedBefore = false;
  bool growsAfter = false;
  int grownDetailsHeight = 0;
  // Starts with a mode other than the expected one, so the check fails if the detail text was
  // never reached.
  QTextOption::WrapMode wrap = QTextOption::NoWrap;
  whenModal<QMessageBox>([&](QMessageBox* box) {
    width = box->width();
    // Equal minimum and maximum sizes mean that the user cannot resize the box, which is its state
    // until the details are shown.
    fixedBefore = box->minimumSize() == box->maximumSize();
    for (QAbstractButton* button : box->buttons()) {
      // This box gets no actions of its own, so the details button is the only one with this role.
      if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();  // "Show Details..."
    }
    QApplication::processEvents();
    growsAfter = box->maximumHeight() > box->height() && box->maximumWidth() > box->width();
    auto* details = box->findChild<QTextEdit*>();
    ASSERT_NE(details, nullptr);
    const int before = details->height();
    box->resize(box->width() + 200, box->height() + 200);
    QApplication::processEvents();
    grownDetailsHeight = details->height() - before;
    wrap = details->wordWrapMode();
    box->accept();
  });
  QtDesk desk;
  desk.information("Process Status", "Process Completed", {.details = "/r/Rate sheets/March_Filled_updated.xls"});
  // The 100 pixels beyond the bold title are the room for the window manager's buttons.
  EXPECT_GE(width, titleWidth + 100);
  EXPECT_TRUE(fixedBefore);
  EXPECT_TRUE(growsAfter);
  // Of the 200 pixels added to the box, at least 150 must go to the detail text and not to empty
  // space around it.
  EXPECT_GE(grownDetailsHeight, 150);
  EXPECT_EQ(wrap, QTextOption::WordWrap);
}

// A button of the box's own runs its action and leaves the box open; a
// failure it throws is shown in a warning above the box, which stays.
TEST(QtDesk, ActionsRunWhileTheBoxStaysOpen) {
  test::qtApp();
  QtDesk desk;
  int shown = 0;
  std::string failure;
  // One action succeeds and one throws, so the test covers both ways an action can end.
  const std::vector<BoxAction> actions = {{"Change Report...", [&] { ++shown; }},
                                          {"Fail", [] { throw SheetError("the report could not be made"); }}};
  whenModal<QMessageBox>([&](QMessageBox* box) {
    QAbstractButton* report = nullptr;
    QAbstractButton* fail = nullptr;
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() == "Change Report...") report = b;
      if (b->text() == "Fail") fail = b;
    }
    ASSERT_NE(report, nullptr);
    ASSERT_NE(fail, nullptr);
    report->click();
    // Pressed twice to show that an action can be repeated while the box is open; the count must
    // reach 2.
    report->click();
    EXPECT_TRUE(box->isVisible());
    whenModal<QMessageBox>([&](QMessageBox* error) {
      failure = (error->windowTitle() + "|" + error->text() + "|" + QString::number(error->icon())).toStdString();
      error->accept();
    });
    fail->click();
    EXPECT_TRUE(box->isVisible());
    box->accept();
  });
  desk.information("Process Status", "Process Completed", {.details = "2 increased", .actions = actions});
  // The failure box takes the title of the box it belongs to and the exception's text, with the
  // warning icon, 2. The exception itself does not come out of the information call, or the test
  // would have ended there.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(failure, "Process Status|the report could not be made|2");
}

}  // namespace
}  // namespace ratedesk
