#include "shell/change_report_model.h"

#include <QBrush>
#include <QColor>

#include <optional>
#include <string>
#include <utility>

namespace ratedesk {

namespace {

const char* const kHeadings[ChangeReportModel::kColumns] = {
    "#",          "Origin",  "Via",     "Container", "Class",       "Old rate",    "New rate",
    "Difference", "Percent", "Old row", "New row",   "Old routing", "New routing", "Similar key",
};

QString qs(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QString shown(const std::optional<Value>& value) { return value ? qs(shownText(*value)) : QString(); }
QString shown(const std::optional<double>& number) {
  return number ? qs(shownText(Value::number(*number))) : QString();
}
QString shownRow(const std::optional<LinePlace>& place) {
  return place ? QString::number(static_cast<qulonglong>(place->row)) : QString();
}
QString shownRouting(const std::optional<LinePlace>& place) {
  return place ? qs(shownText(place->routing)) : QString();
}

bool isNumber(const std::optional<Value>& value) { return value && value->kind() == CellKind::Number; }

// Three-way comparisons for the sort.
template <class T>
int threeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Numbers, then booleans, then errors, then texts (the empty text among them).
int kindRank(const Value& value) {
  switch (value.kind()) {
    case CellKind::Number: return 0;
    case CellKind::Boolean: return 1;
    case CellKind::Error: return 2;
    case CellKind::Empty:
    case CellKind::Text: break;
  }
  return 3;
}

int compareValues(const Value& a, const Value& b) {
  if (const int rank = threeWay(kindRank(a), kindRank(b)); rank != 0) return rank;
  if (a.isText()) return threeWay(a.text(), b.text());
  if (a.kind() == CellKind::Error) return threeWay(errorName(a), errorName(b));
  return threeWay(a.number(), b.number());
}

// What a line has not comes first.
template <class T, class Compare>
int compareOptional(const std::optional<T>& a, const std::optional<T>& b, Compare compare) {
  if (!a || !b) return threeWay(a.has_value(), b.has_value());
  return compare(*a, *b);
}

int compareValues(const std::optional<Value>& a, const std::optional<Value>& b) {
  return compareOptional(a, b, [](const Value& x, const Value& y) { return compareValues(x, y); });
}

int compareNumbers(const std::optional<double>& a, const std::optional<double>& b) {
  return compareOptional(a, b, [](double x, double y) { return threeWay(x, y); });
}

int compareRows(const std::optional<LinePlace>& a, const std::optional<LinePlace>& b) {
  return compareOptional(a, b, [](const LinePlace& x, const LinePlace& y) { return threeWay(x.row, y.row); });
}

int compareRoutings(const std::optional<LinePlace>& a, const std::optional<LinePlace>& b) {
  return compareOptional(a, b,
                         [](const LinePlace& x, const LinePlace& y) { return compareValues(x.routing, y.routing); });
}

int compareLines(const RouteChange& a, const RouteChange& b, int column) {
  switch (column) {
    case ChangeReportModel::Origin: return compareValues(a.origin, b.origin);
    case ChangeReportModel::Via: return compareValues(a.via, b.via);
    case ChangeReportModel::Container: return compareValues(a.container, b.container);
    case ChangeReportModel::Class: return threeWay(a.change, b.change);
    case ChangeReportModel::OldRate: return compareValues(a.oldRate, b.oldRate);
    case ChangeReportModel::NewRate: return compareValues(a.newRate, b.newRate);
    case ChangeReportModel::Difference: return compareNumbers(a.difference, b.difference);
    case ChangeReportModel::Percent: return compareNumbers(a.percent, b.percent);
    case ChangeReportModel::OldRow: return compareRows(a.oldPlace, b.oldPlace);
    case ChangeReportModel::NewRow: return compareRows(a.newPlace, b.newPlace);
    case ChangeReportModel::OldRouting: return compareRoutings(a.oldPlace, b.oldPlace);
    case ChangeReportModel::NewRouting: return compareRoutings(a.newPlace, b.newPlace);
    case ChangeReportModel::SimilarKey: return threeWay(a.similarKey, b.similarKey);
    default: return 0;  // the line's number: the report's order, which ties keep
  }
}

}  // namespace

ChangeReportModel::ChangeReportModel(std::shared_ptr<const ChangeReport> report, QObject* parent)
    : QAbstractTableModel(parent), m_report(std::move(report)) {}

int ChangeReportModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_report->lines.size());
}

int ChangeReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant ChangeReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const RouteChange& change = line(index.row());
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      switch (column) {
        case Line: return index.row() + 1;
        case Origin: return qs(shownText(change.origin));
        case Via: return qs(shownText(change.via));
        case Container: return qs(shownText(change.container));
        case Class: return qs(std::string(changeClassName(change.change)));
        case OldRate: return shown(change.oldRate);
        case NewRate: return shown(change.newRate);
        case Difference: return shown(change.difference);
        case Percent: return shown(change.percent);
        case OldRow: return shownRow(change.oldPlace);
        case NewRow: return shownRow(change.newPlace);
        case OldRouting: return shownRouting(change.oldPlace);
        case NewRouting: return shownRouting(change.newPlace);
        case SimilarKey: return change.similarKey ? QStringLiteral("yes") : QString();
        default: return {};
      }
    case Qt::TextAlignmentRole: {
      const bool number = column == Line || column == Difference || column == Percent || column == OldRow ||
                          column == NewRow || (column == OldRate && isNumber(change.oldRate)) ||
                          (column == NewRate && isNumber(change.newRate));
      return static_cast<int>((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
      if (change.change == ChangeClass::Increased) return QBrush(QColor(0xFF, 0xC7, 0xCE));
      if (change.change == ChangeClass::Decreased) return QBrush(QColor(0xC6, 0xEF, 0xCE));
      return {};
    case Qt::ForegroundRole:
      // Dark text on the light fills, whatever the palette.
      if (change.change == ChangeClass::Increased || change.change == ChangeClass::Decreased) {
        return QBrush(QColor(Qt::black));
      }
      return {};
    default: return {};
  }
}

QVariant ChangeReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns) return {};
  return QString::fromLatin1(kHeadings[section]);
}

ChangeReportFilter::ChangeReportFilter(QObject* parent) : QSortFilterProxyModel(parent) { m_shown.fill(true); }

void ChangeReportFilter::setClassShown(ChangeClass change, bool shown) {
  if (classShown(change) == shown) return;
  m_shown[static_cast<std::size_t>(change)] = shown;
  invalidateFilter();
}

const ChangeReportModel& ChangeReportFilter::model() const {
  return *static_cast<const ChangeReportModel*>(sourceModel());
}

bool ChangeReportFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  return classShown(model().line(sourceRow).change);
}

bool ChangeReportFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int order = compareLines(model().line(left.row()), model().line(right.row()), left.column());
  if (order != 0) return order < 0;
  // A descending sort asks whether right is less than left: ties keep the
  // report's order either way.
  return sortOrder() == Qt::AscendingOrder ? left.row() < right.row() : left.row() > right.row();
}

}  // namespace ratedesk
