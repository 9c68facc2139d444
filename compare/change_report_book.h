// The change report as a workbook a clerk opens: the lines on a sheet
// "Changes" under the header row of the CSV form (kept in view, with a filter
// on it), increased lines in light red and decreased ones in light green, and
// the counts of each class on a sheet "Summary".
#pragma once

#include <string>
#include <string_view>

#include "compare/change_report.h"
#include "sheets/writing/report_book.h"

namespace ratedesk {

// Rates, rows and routings as the cell values they were read as; the classes
// as their names; similar_key "yes" or empty.
ReportBook changeReportBook(const ChangeReport& report, std::string_view oldFileName, std::string_view newFileName);
// The same workbook, each line set as it is made.
ReportBook changeReportBook(const RouteChanges& report, std::string_view oldFileName, std::string_view newFileName);

// Whether a report written at `out` would replace one of the two issues it
// compares: a workbook is never written over them. A file that does not
// exist is none of them.
bool isOneOfTheIssues(const std::string& out, const std::string& oldPath, const std::string& newPath);

}  // namespace ratedesk
