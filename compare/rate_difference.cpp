#include "compare/rate_difference.h"

#include <string_view>
#include <utility>

#include "compare/change_report.h"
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
  const std::string path = desk.openFile(title, "/");
  const Sheet sheet = openFirstSheet(path);
  HyundaiIssue issue{convertHyundai(sheet, OriginCodes::AsRead), {}, {}};
  issue.updatedNames = outputNames(OutputJob::RateDifference, path);
  issue.fileName = fileName(path);
  return issue;
}

ComparedLines comparedLinesOf(const HyundaiConversion& conversion) {
  return comparedLinesOf(conversion.filled, conversion.cubicValues, 3 * conversion.routes);
}

// The core's comparison, on the two conversions.
RateDifferences compareIssues(HyundaiConversion oldIssue, const HyundaiConversion& newIssue,
                              LineComparison compare = compareRateLines) {
  RateChanges changes = compare(comparedLinesOf(oldIssue), comparedLinesOf(newIssue));
  applyRateChanges(changes, oldIssue.filled, oldIssue.cubicValues);
  return {std::move(changes.differences), std::move(oldIssue.filled), std::move(oldIssue.cubicValues)};
}

}  // namespace

RateDifferences findRateDifferences(const Sheet& oldSheet, const Sheet& newSheet, LineComparison compare) {
  HyundaiConversion oldIssue = convertHyundai(oldSheet, OriginCodes::AsRead);
  return compareIssues(std::move(oldIssue), convertHyundai(newSheet, OriginCodes::AsRead), compare);
}

DiffSummary comp() {
  Desk& desk = currentDesk();
  HyundaiIssue oldIssue = readIssue(desk, "Select Old Excel File");
  const HyundaiIssue newIssue = readIssue(desk, "Select New Excel File");
  // What changed route by route, for the completion box's details; taken
  // before the comparison writes the new rates into the old issue.
  const ChangeReport routes = changeReport(routeLinesOf(oldIssue.conversion), routeLinesOf(newIssue.conversion));

  RateDifferences found = compareIssues(std::move(oldIssue.conversion), newIssue.conversion);
  saveOutputBooks(found.filledUpdated, oldIssue.updatedNames.filled, found.cubicValuesUpdated,
                  oldIssue.updatedNames.cubicValues);
  showCompletion(desk, "Route by route (origin, via word and container): " + changeCountsText(routes) +
                          "\nWritten:\n" + oldIssue.updatedNames.filled + "\n" + oldIssue.updatedNames.cubicValues);
  return {std::move(found.differences), std::move(oldIssue.fileName)};
}

}  // namespace ratedesk
