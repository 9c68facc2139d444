// The change report as a table on the screen: a model of its lines, one row
// a line in the report's order, and the sorting, class-filtering view of it
// that the change report window shows.
//
//   ChangeReportModel model(report);
//   ChangeReportFilter shown;
//   shown.setSourceModel(&model);
//   shown.setClassShown(ChangeClass::Unchanged, false);
//   shown.sort(ChangeReportModel::Percent, Qt::DescendingOrder);
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <array>
#include <memory>

#include "compare/change_report.h"

namespace ratedesk {

class ChangeReportModel : public QAbstractTableModel {
 public:
  // The columns: the line's number in the report, then those of the
  // workbook's "Changes" sheet.
  enum Column {
    Line,
    Origin,
    Via,
    Container,
    Class,
    OldRate,
    NewRate,
    Difference,
    Percent,
    OldRow,
    NewRow,
    OldRouting,
    NewRouting,
    SimilarKey,
  };
  static constexpr int kColumns = SimilarKey + 1;

  explicit ChangeReportModel(std::shared_ptr<const ChangeReport> report, QObject* parent = nullptr);

  const ChangeReport& report() const { return *m_report; }
  const RouteChange& line(int row) const { return m_report->lines[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // The text as a spreadsheet shows it (TRUE, #N/A, 1100.5; "" for what a
  // line has not; "yes" for a similar key), numbers to the right, increased
  // lines light red and decreased ones light green as in the workbook.
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  std::shared_ptr<const ChangeReport> m_report;
};

// The lines of the shown classes, sorted by a column: numbers as numbers,
// before booleans, errors and texts; what a line has not (no old rate of a
// new line) first; classes in their order (increased to removed); ties in
// the report's order.
class ChangeReportFilter : public QSortFilterProxyModel {
 public:
  explicit ChangeReportFilter(QObject* parent = nullptr);

  void setClassShown(ChangeClass change, bool shown);
  bool classShown(ChangeClass change) const { return m_shown[static_cast<std::size_t>(change)]; }

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  const ChangeReportModel& model() const;
  std::array<bool, kChangeClasses> m_shown;
};

}  // namespace ratedesk
