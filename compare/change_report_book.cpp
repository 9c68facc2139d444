/*
 * Lays the change report out as a workbook of two sheets. Both changeReportBook overloads go
 * through bookOf, which takes the lines from forEach, so a kept report and one made line by line
 * are laid out alike. The counts are passed in beside the report because one type holds them in a
 * member and the other returns them from a method. isOneOfTheIssues stands apart: nothing here
 * calls it, so a caller has to ask it before saving a book.
 */
#include "compare/change_report_book.h"

#include <array>
#include <functional>
#include <string>

#include "sheets/platform/regular_file.h"

namespace ratedesk {

namespace {

// The order must match the cells array in bookOf, which takes its size from here. The CSV writer
// spells out the same names separately, so a new column has to go into both.
constexpr std::array<std::string_view, 13> kHeader = {"origin",      "via",         "container",  "class",   "old_rate",
                                                      "new_rate",    "difference",  "percent",    "old_row", "new_row",
                                                      "old_routing", "new_routing", "similar_key"};

Value text(std::string_view s) { return Value::text(std::string(s)); }

Value optionalValue(const std::optional<Value>& value) { return value ? *value : Value(); }
Value optionalNumber(const std::optional<double>& number) { return number ? Value::number(*number) : Value(); }
Value rowOf(const std::optional<LinePlace>& place) {
  return place ? Value::number(static_cast<double>(place->row)) : Value();
}
Value routingOf(const std::optional<LinePlace>& place) { return place ? place->routing : Value(); }

// Only a pair of numbers has a direction, so new, removed and changed lines stay as plain as
// unchanged ones.
ReportFill fillOf(ChangeClass change) {
  if (change == ChangeClass::Increased) return ReportFill::Increase;
  if (change == ChangeClass::Decreased) return ReportFill::Decrease;
  return ReportFill::None;
}

template <class Report>
ReportBook bookOf(const Report& report, const ChangeCounts& counts, std::string_view oldFileName,
                  std::string_view newFileName) {
  ReportBook book;
  ReportSheet& lines = book.addSheet("Changes", ReportSheet::HeaderRow::KeptInViewWithFilter);
  for (std::size_t c = 0; c < kHeader.size(); ++c) lines.set(1, c + 1, text(kHeader[c]));
  std::size_t i = 0;
  report.forEach([&](const RouteChange& line) {
    const std::array<Value, kHeader.size()> cells = {
        line.origin,
        line.via,
        line.container,
        text(changeClassName(line.change)),
        optionalValue(line.oldRate),
        optionalValue(line.newRate),
        optionalNumber(line.difference),
        optionalNumber(line.percent),
        rowOf(line.oldPlace),
        rowOf(line.newPlace),
        routingOf(line.oldPlace),
        routingOf(line.newPlace),
        line.similarKey ? text("yes") : Value(),
    };
    // Sheet rows count from 1 and row 1 is the header, so the first line (i = 0) lands in row 2.
    for (std::size_t c = 0; c < cells.size(); ++c) lines.set(i + 2, c + 1, cells[c], fillOf(line.change));
    ++i;
  });

  ReportSheet& summary = book.addSheet("Summary", ReportSheet::HeaderRow::Plain);
  summary.set(1, 1, text("old issue"));
  summary.set(1, 2, text(oldFileName));
  summary.set(2, 1, text("new issue"));
  summary.set(2, 2, text(newFileName));
  // Row 3 stays blank below the file names: increased (0) goes to row 4, removed (5) to row 9.
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    const auto change = static_cast<ChangeClass>(c);
    summary.set(c + 4, 1, text(changeClassName(change)), fillOf(change));
    summary.set(c + 4, 2, Value::number(static_cast<double>(counts[c])), fillOf(change));
  }
  return book;
}

}  // namespace

ReportBook changeReportBook(const ChangeReport& report, std::string_view oldFileName, std::string_view newFileName) {
  return bookOf(report, report.counts, oldFileName, newFileName);
}

ReportBook changeReportBook(const RouteChanges& report, std::string_view oldFileName, std::string_view newFileName) {
  return bookOf(report, report.counts(), oldFileName, newFileName);
}

bool isOneOfTheIssues(const std::string& out, const std::string& oldPath, const std::string& newPath) {
  return sameFile(out, oldPath) || sameFile(out, newPath);
}

}  // namespace ratedesk
