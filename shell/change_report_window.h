// The change report window: what changed between two Hyundai issues, route
// by route, as the Rate Difference Finder found it.
//
// A table of the report's lines (ChangeReportModel) that sorts by any column
// (a click on its heading) and shows the classes whose boxes are ticked,
// with "Save as workbook..." writing the workbook that `ratedesk-cli changes
// --xlsx` writes for the same pair. The save dialog is Qt's own (not the
// platform's), as every dialog of the program; a workbook is never written
// over either issue, and a failed save says why and leaves nothing behind.
//
// Widgets by object name: "changeReportIssues" (the two issues),
// "changeClass_increased" ... "changeClass_removed" (the class boxes),
// "changeReportShown" ("12 of 15 lines shown"), "changeReportTable",
// "saveChangeReport", "changeReportSaved" (where the last save went),
// "closeChangeReport"; the save dialog "changeReportSaveDialog".
//
//   ChangeReportWindow window(report, "C:/Rates/March.xlsx", "C:/Rates/April.xlsx");
//   window.exec();
#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <string>

#include "compare/change_report.h"
#include "compare/change_report_view.h"

class QCheckBox;
class QLabel;
class QTableView;

namespace ratedesk {

class ChangeReportFilter;
class ChangeReportModel;

class ChangeReportWindow : public QDialog {
 public:
  // The report of the issues at oldPath and newPath, the paths as the
  // clerk chose them.
  ChangeReportWindow(std::shared_ptr<const ChangeReport> report, std::string oldPath, std::string newPath,
                     QWidget* parent = nullptr);
  ~ChangeReportWindow() override;

  static constexpr const char* kTitle = "Changes route by route";

  // Asks for a workbook's name in the save dialog (beside the old issue,
  // "<old issue>_changes.xlsx" at first) and saves there as saveTo does;
  // nothing when the dialog is cancelled.
  void saveAsWorkbook();
  // Writes the workbook at path, refusing either issue; shows the outcome.
  // True when it was written.
  bool saveTo(const std::string& path);

 private:
  void updateShown();

  std::shared_ptr<const ChangeReport> m_report;
  std::string m_oldPath;
  std::string m_newPath;
  std::unique_ptr<ChangeReportModel> m_model;
  std::unique_ptr<ChangeReportFilter> m_filter;
  std::array<QCheckBox*, kChangeClasses> m_classBoxes{};
  QTableView* m_table = nullptr;
  QLabel* m_shown = nullptr;
  QLabel* m_saved = nullptr;
};

// The desktop's change report view: the window, modal above the box that
// opens it.
class QtChangeReportView : public ChangeReportView {
 public:
  void show(const std::shared_ptr<const ChangeReport>& report, const std::string& oldPath,
            const std::string& newPath) override;
};

}  // namespace ratedesk
