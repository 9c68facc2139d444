#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "carriers/hyundai.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "compare/change_report.h"
#include "compare/change_report_book.h"
#include "compare/change_report_text.h"
#include "sheets/desk/names.h"
#include "sheets/workbook.h"

namespace ratedesk::cli {

namespace {

// The lines of one issue, read and converted as the Rate Difference Finder
// does it; the sheet is dropped before the next issue is read.
RateLines readIssue(const std::string& path) {
  return std::move(convertHyundai(openFirstSheet(path), OriginCodes::AsRead).lines);
}

}  // namespace

// changes OLD NEW [--csv | --xlsx OUT]: the change report of two Hyundai
// issues, printed, or written as the workbook OUT (saved whole, then put in
// place; never over OLD or NEW).
int changesCommand(const Args& args) {
  bool csv = false;
  std::optional<std::string> workbook;
  std::vector<std::string> paths;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    if (reader.isOption(arg, "--") && arg == "--csv") {
      csv = true;
    } else if (reader.isOption(arg, "--") && arg == "--xlsx") {
      workbook = reader.value();
      if (!workbook || workbook->empty()) return usageError("changes: --xlsx needs the workbook to write");
    } else if (reader.isOption(arg, "--")) {
      return usageError("changes: unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return usageError("changes takes OLD and NEW");
  if (csv && workbook) return usageError("changes: --csv and --xlsx are two forms of one report; give one");
  if (workbook && isOneOfTheIssues(*workbook, paths[0], paths[1])) {
    return usageError("changes: --xlsx " + *workbook + " would write over an issue it reads");
  }
  // No dialog: the paths are read as they are.
  return runAndWrite({}, [&](std::ostream& out) {
    const RateLines oldIssue = readIssue(paths[0]);  // the old one first: its failure comes first
    const RateLines newIssue = readIssue(paths[1]);
    // Aligned once; each line of the report is made as it is written.
    const RouteChanges report(oldIssue, newIssue);
    if (workbook) {
      changeReportBook(report, fileName(paths[0]), fileName(paths[1])).save(*workbook);
    } else if (csv) {
      writeChangeReportCsv(out, report);
    } else {
      writeChangeReportJson(out, report, fileName(paths[0]), fileName(paths[1]));
    }
  });
}

}  // namespace ratedesk::cli
