#include "compare/rate_difference.h"

#include <string_view>
#include <utility>

#include "carriers/hyundai_sheet_reader.h"
#include "compare/rate_comparison.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "sheets/desk/names.h"
#include "sheets/workbook.h"

namespace ratedesk {

namespace {

// One issue of a Hyundai sheet, chosen and converted without the origin code map.
struct HyundaiIssue {
  HyundaiConversion conversion;
  OutputNames updatedNames;  // the "_updated" workbooks beside it
  std::string fileName;      // with its extension, without folder
};

// Fails, like the conversion, before anything is saved; a chosen name without
// "." fails too, as it gives no extension to name the updated workbooks by.
HyundaiIssue readIssue(Desk& desk, std::string_view title) {
  HyundaiIssue issue;
  const std::string path = desk.openFile(title, "/");
  const Sheet sheet = openFirstSheet(path);
  readHyundaiSheet(sheet, OriginCodes::AsRead, issue.conversion);
  issue.updatedNames = outputNames(OutputJob::RateDifference, path);
  issue.fileName = fileName(path);
  return issue;
}

std::vector<RateLine> rateLinesOf(const HyundaiConversion& conversion) {
  return rateLinesOf(conversion.filled, conversion.cubicValues, 3 * conversion.routes);
}

}  // namespace

DiffSummary comp() {
  Desk& desk = currentDesk();
  HyundaiIssue oldIssue = readIssue(desk, "Select Old Excel File");
  const HyundaiIssue newIssue = readIssue(desk, "Select New Excel File");

  RateChanges changes = compareRateLines(rateLinesOf(oldIssue.conversion), rateLinesOf(newIssue.conversion));
  applyRateChanges(changes, oldIssue.conversion.filled, oldIssue.conversion.cubicValues);

  saveOutputBooks(oldIssue.conversion.filled, oldIssue.updatedNames.filled, oldIssue.conversion.cubicValues,
                  oldIssue.updatedNames.cubicValues);
  showCompletion(desk);
  return {std::move(changes.differences), std::move(oldIssue.fileName)};
}

}  // namespace ratedesk
