#include <ostream>
#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "compare/change_report.h"
#include "compare/change_report_text.h"
#include "sheets/desk/names.h"
#include "sheets/workbook.h"

namespace ratedesk::cli {

namespace {

// The lines of one issue, read and converted as the Rate Difference Finder
// does it; the sheet and the conversion are dropped before the next issue is
// read.
std::vector<RateLine> readIssue(const std::string& path) {
  return convertHyundai(openFirstSheet(path), OriginCodes::AsRead).lines;
}

}  // namespace

// changes OLD NEW [--csv]: the change report of two Hyundai issues; writes
// no workbook.
int changesCommand(const Args& args) {
  bool csv = false;
  std::vector<std::string> paths;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    if (reader.isOption(arg, "--") && arg == "--csv") {
      csv = true;
    } else if (reader.isOption(arg, "--")) {
      return usageError("changes: unknown option " + arg);
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.size() != 2) return usageError("changes takes OLD and NEW");
  // No dialog: the paths are read as they are.
  return runAndWrite({}, [&](std::ostream& out) {
    const std::vector<RateLine> oldIssue = readIssue(paths[0]);  // the old one first: its failure comes first
    const std::vector<RateLine> newIssue = readIssue(paths[1]);
    const ChangeReport report = changeReport(oldIssue, newIssue);
    if (csv) {
      writeChangeReportCsv(out, report);
    } else {
      writeChangeReportJson(out, report, fileName(paths[0]), fileName(paths[1]));
    }
  });
}

}  // namespace ratedesk::cli
