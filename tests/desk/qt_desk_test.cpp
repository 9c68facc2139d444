#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest/QTest>

#include "sheets/desk/qt_desk.h"
#include "sheets/errors.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::whenModal;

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
  std::ofstream(chosen) << "x";

  Seen seen;
  whenModal<QFileDialog>([&](QFileDialog* dialog) {
    seen.title = dialog->windowTitle();
    seen.directory = dialog->directory().absolutePath();
    seen.filters = dialog->nameFilters();
    seen.selectedFilter = dialog->selectedNameFilter();
    seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    if (auto* owner = dialog->parentWidget()) {
      seen.ownerHidden = !owner->isVisible();
      seen.ownerIconName = owner->windowIcon().isNull() ? "none" : "icon";
    }
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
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
  QTest::qWait(50);
  EXPECT_FALSE(dialogShown);
}

TEST(QtDesk, MessageBoxes) {
  test::qtApp();
  QStringList seen;
  auto answer = [&](QMessageBox* box) {
    seen << box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
    box->accept();
  };
  QtDesk desk;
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
// with its icon: the warning's (unmatched names) and the completion's (the
// Rate Difference Finder's counts and files); none without details.
TEST(QtDesk, BoxesWithDetails) {
  test::qtApp();
  QStringList seen;
  auto answer = [&](QMessageBox* box) {
    seen << box->windowTitle() + "|" + box->text() + "|" + box->detailedText() + "|" + QString::number(box->icon());
    box->accept();
  };
  QtDesk desk;
  whenModal<QMessageBox>(answer);
  desk.warning("Warning", "2 POL mismatches found", "\"Atlantis\" in H10 (2 rate lines): nothing close");
  whenModal<QMessageBox>(answer);
  desk.warning("Warning", "2 POL mismatches found");
  whenModal<QMessageBox>(answer);
  desk.information("Process Status", "Process Completed",
                   "2 increased, 0 decreased\nWritten:\n/r/March_Filled_updated.xls");
  whenModal<QMessageBox>(answer);
  desk.information("Process Status", "Process Completed");
  EXPECT_EQ(seen, (QStringList{"Warning|2 POL mismatches found|\"Atlantis\" in H10 (2 rate lines): nothing close|2",
                               "Warning|2 POL mismatches found||2",
                               "Process Status|Process Completed|2 increased, 0 decreased\nWritten:\n"
                               "/r/March_Filled_updated.xls|1",
                               "Process Status|Process Completed||1"}));
}

// A button of the box's own runs its action and leaves the box open; a
// failure it throws is shown above the box, which stays.
TEST(QtDesk, ActionsRunWhileTheBoxStaysOpen) {
  test::qtApp();
  QtDesk desk;
  int shown = 0;
  std::string failure;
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
    report->click();
    EXPECT_TRUE(box->isVisible());
    whenModal<QMessageBox>([&](QMessageBox* error) {
      failure = (error->windowTitle() + "|" + error->text()).toStdString();
      error->accept();
    });
    fail->click();
    EXPECT_TRUE(box->isVisible());
    box->accept();
  });
  desk.information("Process Status", "Process Completed", "2 increased", actions);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(failure, "Error|the report could not be made");
}

}  // namespace
}  // namespace ratedesk
