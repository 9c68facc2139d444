// The change report window on the offscreen platform: its model shows each
// line as a spreadsheet shows it, sorts and filters by class; the window
// saves the very workbook that ratedesk-cli changes --xlsx writes, through
// the program's own (non-native) save dialog, and never over an issue.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "compare/change_report.h"
#include "sheets/workbook.h"
#include "shell/change_report_model.h"
#include "shell/change_report_window.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

std::string golden(const std::string& name) { return test::sourcePath("tests/changes/golden/" + name); }

std::shared_ptr<const ChangeReport> reportOf(const std::string& oldPath, const std::string& newPath) {
  // The old issue goes first; swapped, new lines would come out as removed and differences would
  // change sign. Callers here hand the pointer straight on and keep no copy, so the model or
  // window has to hold the report.
  return std::make_shared<const ChangeReport>(
      changeReport(convertHyundai(openFirstSheet(oldPath), OriginCodes::AsRead).lines,
                   convertHyundai(openFirstSheet(newPath), OriginCodes::AsRead).lines));
}

// One column of a model, top down.
std::vector<std::string> column(const QAbstractItemModel& model, int col) {
  std::vector<std::string> out;
  // Rows are those of the model passed in, so a filter gives its sorted and filtered lines, not
  // the report's. A cell without data reads as "".
  for (int r = 0; r < model.rowCount(); ++r) out.push_back(model.index(r, col).data().toString().toStdString());
  return out;
}

std::vector<std::string> row(const QAbstractItemModel& model, int r) {
  std::vector<std::string> out;
  for (int c = 0; c < model.columnCount(); ++c) out.push_back(model.index(r, c).data().toString().toStdString());
  return out;
}

TEST(ChangeReportModel, EveryLineAsASpreadsheetShowsIt) {
  test::qtApp();
  const ChangeReportModel model(
      reportOf(golden("text_against_number/old.xlsx"), golden("text_against_number/new.xls")));
  // Stops the test here on a wrong count, before rows are read by fixed number.
  ASSERT_EQ(model.rowCount(), 15);
  EXPECT_EQ(model.columnCount(), 14);
  std::vector<std::string> headings;
  for (int c = 0; c < model.columnCount(); ++c) {
    headings.push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
  }
  EXPECT_EQ(headings,
            (std::vector<std::string>{"#", "Origin", "Via", "Container", "Class", "Old rate", "New rate", "Difference",
                                      "Percent", "Old row", "New row", "Old routing", "New routing", "Similar key"}));
  using Row = std::vector<std::string>;
  EXPECT_EQ(row(model, 3),
            (Row{"4", "CNNGB", "BUSAN", "20Gp", "changed", "TRUE", "1", "", "", "13", "13", "BUSAN", "BUSAN", ""}));
  EXPECT_EQ(row(model, 4), (Row{"5", "CNNGB", "BUSAN", "40Gp", "unchanged", "#N/A", "#N/A", "", "", "13", "13", "BUSAN",
                                "BUSAN", ""}));
  // 1100.5 - 1000.2 is 100.3, and 100.3 / 1000.2 is 10.028 percent, shown with two decimals as
  // 10.03.
  EXPECT_EQ(row(model, 5), (Row{"6", "CNNGB", "BUSAN", "40Hc", "increased", "1000.2", "1100.5", "100.3", "10.03", "13",
                                "13", "BUSAN", "BUSAN", ""}));
  EXPECT_EQ(row(model, 9), (Row{"10", "7", "BUSAN", "20Gp", "removed", "10", "", "", "", "15", "", "BUSAN", "", ""}));
  // The workbook's fills: increased light red, decreased light green, the rest none.
  EXPECT_EQ(model.index(5, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xFF, 0xC7, 0xCE));
  // The fill belongs to the whole line and not to its rates: it is asked of column 2 above and of
  // column 0 here.
  EXPECT_EQ(model.index(7, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xC6, 0xEF, 0xCE));
  EXPECT_FALSE(model.index(4, 0).data(Qt::BackgroundRole).isValid());
  // Alignment is a set of flags that may also hold a vertical one, so the horizontal flag is
  // masked out rather than compared.
  EXPECT_TRUE(model.index(5, ChangeReportModel::Percent).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  EXPECT_TRUE(model.index(0, ChangeReportModel::OldRate).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
}

// added_and_removed: CNSHA BUSAN (2 unchanged, 1 decreased), CNXMN removed,
// CNNGB DIRECT unchanged, then CNTAO and a second CNNGB DIRECT new.
TEST(ChangeReportFilter, SortsByAnyColumnAndShowsTheTickedClasses) {
  test::qtApp();
  ChangeReportModel model(reportOf(golden("added_and_removed/old.xls"), golden("added_and_removed/new.xlsx")));
  ChangeReportFilter shown;
  // The filter does not own its source, so the model is declared first and outlives it.
  shown.setSourceModel(&model);
  using Lines = std::vector<std::string>;
  EXPECT_EQ(column(shown, ChangeReportModel::Line),
            (Lines{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"}));

  // Classes in their order, ties in the report's order, either way round.
  shown.sort(ChangeReportModel::Class, Qt::AscendingOrder);
  // The class order is not alphabetical: decreased (3), unchanged (1, 2, 7 to 9), new (10 to 15),
  // removed (4 to 6). Descending turns the classes round but not the lines within them, so removed
  // still reads 4, 5, 6.
  EXPECT_EQ(column(shown, ChangeReportModel::Line),
            (Lines{"3", "1", "2", "7", "8", "9", "10", "11", "12", "13", "14", "15", "4", "5", "6"}));
  shown.sort(ChangeReportModel::Class, Qt::DescendingOrder);
  EXPECT_EQ(column(shown, ChangeReportModel::Line),
            (Lines{"4", "5", "6", "10", "11", "12", "13", "14", "15", "1", "2", "7", "8", "9", "3"}));
  // Numbers as numbers (900 before 1400), a line without an old rate first.
  shown.sort(ChangeReportModel::NewRate, Qt::AscendingOrder);
  EXPECT_EQ(column(shown, ChangeReportModel::NewRate), (Lines{"", "", "", "900", "1000", "1400", "1500", "1900", "2000",
                                                              "2000", "2000", "2400", "2500", "2500", "2600"}));
  shown.sort(ChangeReportModel::Difference, Qt::AscendingOrder);
  EXPECT_EQ(column(shown, ChangeReportModel::Difference).back(), "0");
  // The six new and three removed lines have no difference and fill places 0 to 8. The one
  // decrease follows at 9, then the five unchanged zeros.
  EXPECT_EQ(column(shown, ChangeReportModel::Difference)[9], "-100");

  // Needed for the list below: still sorted by difference, the removed lines would stand before
  // the decreased one.
  shown.sort(-1);  // the report's order again
  shown.setClassShown(ChangeClass::Unchanged, false);
  shown.setClassShown(ChangeClass::New, false);
  EXPECT_EQ(column(shown, ChangeReportModel::Class), (Lines{"decreased", "removed", "removed", "removed"}));
  shown.setClassShown(ChangeClass::New, true);
  EXPECT_EQ(shown.rowCount(), 10);
  EXPECT_FALSE(shown.classShown(ChangeClass::Unchanged));
}

// Gives each test its own window on copies of two issues in a scratch folder, since the tests
// write beside them and even try to save over them. The report is read from the same paths that
// the window is given.
class ChangeReportWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    test::qtApp();
    fs::copy_file(golden("text_against_number/old.xlsx"), m_dir.file("March.xlsx"));
    fs::copy_file(golden("text_against_number/new.xls"), m_dir.file("April.xls"));
    m_window = std::make_unique<ChangeReportWindow>(reportOf(m_dir.file("March.xlsx"), m_dir.file("April.xls")),
                                                    m_dir.file("March.xlsx"), m_dir.file("April.xls"));
  }

  template <class W>
  W* find(const char* name) {
    auto* w = m_window->findChild<W*>(QString::fromLatin1(name));
    // A fatal ASSERT works only in a function returning void, so a missing widget is recorded with
    // EXPECT. The object names are what the tests rely on; renaming a widget breaks them.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  std::string label(const char* name) { return find<QLabel>(name)->text().toStdString(); }

  test::ScratchDir m_dir;
  // Declared after m_dir, so the window is destroyed before the folder that holds its files.
  std::unique_ptr<ChangeReportWindow> m_window;
};

TEST_F(ChangeReportWindowTest, FiltersByItsBoxesAndSavesTheWorkbookOfTheCli) {
  m_window->show();
  EXPECT_EQ(m_window->windowTitle(), "Changes route by route");
  EXPECT_EQ(label("changeReportIssues"),
            "Old issue: " + m_dir.file("March.xlsx") + "    New issue: " + m_dir.file("April.xls"));
  EXPECT_EQ(label("changeReportShown"), "15 of 15 lines shown");
  EXPECT_EQ(find<QCheckBox>("changeClass_increased")->text(), "increased (3)");
  QTest::mouseClick(find<QCheckBox>("changeClass_increased"), Qt::LeftButton);
  QTest::mouseClick(find<QCheckBox>("changeClass_removed"), Qt::LeftButton);
  // The two clicks untick boxes that start ticked: 15 lines less 3 increased and 3 removed leaves
  // 9.
  EXPECT_EQ(label("changeReportShown"), "9 of 15 lines shown");
  const QAbstractItemModel& table = *find<QTableView>("changeReportTable")->model();
  EXPECT_EQ(column(table, ChangeReportModel::Class),
            (std::vector<std::string>{"changed", "unchanged", "changed", "changed", "unchanged", "decreased", "new",
                                      "new", "new"}));

  // Through the save dialog, as the button opens it: the whole report, not
  // the lines shown.
  const std::string saved = m_dir.file("report.xlsx");
  bool dialogSeen = false;
  // Set up before the click, because the click does not return while the modal dialog is open.
  // dialogSeen proves afterwards that the handler ran.
  test::whenModal<QFileDialog>([&](QFileDialog* dialog) {
    dialogSeen = true;
    EXPECT_EQ(dialog->objectName(), "changeReportSaveDialog");
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->selectedFiles().value(0).toStdString(), m_dir.file("March_changes.xlsx"));
    dialog->selectFile(QString::fromStdString(saved));
    // accept() is protected in QFileDialog but public in QDialog; being virtual, the call through
    // the base still runs the file dialog's own version.
    static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  });
  QTest::mouseClick(find<QPushButton>("saveChangeReport"), Qt::LeftButton);
  EXPECT_TRUE(dialogSeen);
  EXPECT_EQ(label("changeReportSaved"), "Saved: " + saved);

  const test::CliRun cli =
      test::runCli({"changes", m_dir.file("March.xlsx"), m_dir.file("April.xls"), "--xlsx", m_dir.file("cli.xlsx")});
  ASSERT_EQ(cli.exitCode, 0) << cli.err;
  // Equal byte for byte, so the writer must put in nothing that differs between two runs, such as
  // the time of saving.
  EXPECT_EQ(test::readFile(saved), test::readFile(m_dir.file("cli.xlsx")));
  // Read back by our own reader: the header and every line, TRUE and #N/A as their kinds.
  const Sheet sheet = openFirstSheet(saved);
  // Row 0 is the header, so line n is row n and 15 lines make 16 rows. The workbook has no #
  // column: the old rate is column 4 here but 5 in the model, and Percent is 7.
  EXPECT_EQ(sheet.rows(), 16u);
  EXPECT_EQ(sheet.at(4, 4).kind(), CellKind::Boolean);
  EXPECT_EQ(sheet.at(5, 4).kind(), CellKind::Error);
  EXPECT_EQ(sheet.at(5, 4).number(), error_code::kNA);
  EXPECT_EQ(sheet.at(6, 7).number(), 10.03);
}

// Never over an issue, whatever the name says; a save that cannot be made
// says why and leaves the folder as it was.
TEST_F(ChangeReportWindowTest, RefusesTheIssuesAndSaysWhyASaveFailed) {
  const std::string issue = test::readFile(m_dir.file("March.xlsx"));
  struct Case {
    std::string path;
    std::string reason;  // the start of the message's text
  };
  // The second path reaches April.xls through "/./", so comparing path strings would not be enough
  // to refuse it. The last two fail for other reasons: a folder that does not exist, and a path
  // that is itself a folder.
  const Case cases[] = {
      {m_dir.file("March.xlsx"), m_dir.file("March.xlsx") + " is one of the two issues the report compares"},
      {m_dir.path().string() + "/./April.xls", m_dir.path().string() + "/./April.xls is one of the two issues"},
      {m_dir.file("no such folder/report.xlsx"), "cannot save"},
      {m_dir.path().string(), "cannot save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string shown;
    // Armed anew for each case and before saveTo, which waits until the message box is closed. If
    // no box comes up, shown stays empty and the check of its start fails.
    test::whenModal<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), "Change report not saved");
      shown = box->text().toStdString();
      box->accept();
    });
    EXPECT_FALSE(m_window->saveTo(c.path));
    EXPECT_TRUE(shown.starts_with(c.reason)) << shown;
    // Just the two issues may remain, so a failed save must not leave a partial or temporary file
    // behind.
    EXPECT_EQ(test::filesIn(m_dir.path()), (std::vector<std::string>{"April.xls", "March.xlsx"}));
  }
  EXPECT_EQ(test::readFile(m_dir.file("March.xlsx")), issue);
  EXPECT_EQ(label("changeReportSaved"), "");
}

}  // namespace
}  // namespace ratedesk
