// The change report as ratedesk-cli prints it: one JSON object, or a CSV
// table for a spreadsheet.
#pragma once

#include <ostream>
#include <string_view>

#include "compare/change_report.h"

namespace ratedesk {

// {"old_file_name", "new_file_name", "summary": {"increased": N, "decreased",
// "unchanged", "changed", "new", "removed"}, "lines": [{"origin", "via",
// "container", "class", "old_rate", "new_rate", "difference", "percent",
// "old_row", "new_row", "old_routing", "new_routing", "similar_key"}, ...]},
// with null for a rate, difference, percentage, row or routing a line has
// not; values as in the differences JSON (text as a string, a number as a
// double), but a boolean as true or false and an error value by its name
// ("#N/A"), as a spreadsheet shows them; rows as Excel numbers them.
// Written a line at a time; invalid UTF-8 is replaced.
void writeChangeReportJson(std::ostream& out, const ChangeReport& report, std::string_view oldFileName,
                           std::string_view newFileName);
// The same text, each line written as it is made.
void writeChangeReportJson(std::ostream& out, const RouteChanges& report, std::string_view oldFileName,
                           std::string_view newFileName);

// The lines as CSV (RFC 4180: CRLF line ends, a field holding a comma, a
// double quote or a line break in double quotes, its quotes doubled; UTF-8
// without a byte-order mark, a byte that is no UTF-8 as U+FFFD) under the
// header
//   origin,via,container,class,old_rate,new_rate,difference,percent,old_row,new_row,old_routing,new_routing,similar_key
// Numbers in their shortest form ("1000", "1100.5"), booleans as TRUE or
// FALSE, error values by their names ("#N/A"); similar_key "yes" or
// empty; what a line has not stays empty. A text starting with "=", "+", "-", "@", a tab or a carriage
// return gets a "'" in front, so that a spreadsheet shows it as text rather
// than running it as a formula.
void writeChangeReportCsv(std::ostream& out, const ChangeReport& report);
void writeChangeReportCsv(std::ostream& out, const RouteChanges& report);

}  // namespace ratedesk
