#include "compare/rate_difference.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "compare/change_report.h"
#include "compare/change_report_view.h"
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
  std::string path;          // as chosen
  std::string fileName;      // with its extension, without folder
};

// Fails, like the conversion, before anything is saved; a chosen name without
// "." fails too, as it gives no extension to name the updated workbooks by.
HyundaiIssue readIssue(const std::string& path) {
  const Sheet sheet = openFirstSheet(path);
  HyundaiIssue issue{convertHyundai(sheet, OriginCodes::AsRead), {}, path, {}};
  issue.updatedNames = outputNames(JobKind::RateDifference, path);
  issue.fileName = fileName(path);
  return issue;
}

// The core's comparison, on the two conversions: the walk that gives the
// final rates, and the old issue's books rendered with them; the lines stay
// as read, and the differences are walked again when they are visited.
static_assert(Difference::kAsRead == ReplacedRates::kOwnRate, "a line whose rate never changed keeps its own");

RateDifferences compareIssues(HyundaiConversion oldIssue, HyundaiConversion newIssue,
                              LineComparison compare = compareRateLines) {
  RateDifferenceList differences(std::move(oldIssue.lines), std::move(newIssue.lines), compare);
  RateBooks books = rateBooks(differences.oldLines(), kHyundaiCubicLayout,
                              {differences.changes().finalRateFrom, &differences.newLines()});
  return {std::move(differences), std::move(books.filled), std::move(books.cubicValues)};
}

}  // namespace

RateDifferenceList::RateDifferenceList(RateLines oldLines, RateLines newLines, LineComparison compare)
    : m_compare(compare) {
  auto lines = std::make_shared<Lines>(Lines{std::move(oldLines), std::move(newLines), {}});
  if (compare == compareRateLines) lines->matches = KeyMatches(lines->oldLines, lines->newLines);
  m_lines = std::move(lines);
  m_changes = walked({});
}

const RateLines& RateDifferenceList::oldLines() const {
  static const RateLines kNone;
  return m_lines ? m_lines->oldLines : kNone;
}

const RateLines& RateDifferenceList::newLines() const {
  static const RateLines kNone;
  return m_lines ? m_lines->newLines : kNone;
}

RateChanges RateDifferenceList::walked(const DifferenceSink& visit) const {
  if (m_compare == compareRateLines)
    return walkRateLines(m_lines->matches, m_lines->oldLines, m_lines->newLines, visit);
  return m_compare(m_lines->oldLines, m_lines->newLines, visit);
}

void RateDifferenceList::walk(const DifferenceSink& visit) const {
  if (!empty()) walked(visit);
}

void RateDifferenceList::forEach(
    const std::function<bool(std::uint64_t number, const DifferenceValues& values)>& visit) const {
  if (empty()) return;
  std::uint64_t number = 0;
  walked([&](const Difference& d) { return visit(++number, valuesOf(d, m_lines->oldLines, m_lines->newLines)); });
}

RateDifferences findRateDifferences(const Sheet& oldSheet, const Sheet& newSheet, LineComparison compare) {
  HyundaiConversion oldIssue = convertHyundai(oldSheet, OriginCodes::AsRead);
  return compareIssues(std::move(oldIssue), convertHyundai(newSheet, OriginCodes::AsRead), compare);
}

DiffSummary comp() {
  Desk& desk = currentDesk();
  const std::string oldPath = desk.openFile("Select Old Excel File", "/");
  HyundaiIssue oldIssue = readIssue(oldPath);
  const std::string newPath = desk.openFile("Select New Excel File", "/");
  // The updated workbooks are named after the old issue; the new one may
  // bear such a name (an earlier run's output compared again).
  refuseToWriteOverInputs(oldIssue.updatedNames, {oldPath, newPath});
  HyundaiIssue newIssue = readIssue(newPath);

  // What changed route by route, for the completion box: its counts in the
  // details (worked out before the books are made, which then take their
  // memory); the whole report, made from the lines as read when the clerk
  // asks for it, in the window its button opens (where the desktop has one).
  const ChangeCounts counts = changeCounts(oldIssue.conversion.lines, newIssue.conversion.lines);
  RateDifferences found = compareIssues(std::move(oldIssue.conversion), std::move(newIssue.conversion));
  const RateLines& oldLines = found.differences.oldLines();
  const RateLines& newLines = found.differences.newLines();
  saveOutputBooks(found.filledUpdated, oldIssue.updatedNames.filled, found.cubicValuesUpdated,
                  oldIssue.updatedNames.cubicValues);
  std::vector<BoxAction> actions;
  if (ChangeReportView* view = installedChangeReportView()) {
    actions.push_back({"Change Report...", [&, view] {
                         view->show(std::make_shared<const ChangeReport>(changeReport(oldLines, newLines)),
                                    oldIssue.path, newIssue.path);
                       }});
  }
  showCompletion(desk, {.details = "Route by route (origin, via word and container): " + changeCountsText(counts),
                        .writtenFiles = {oldIssue.updatedNames.filled, oldIssue.updatedNames.cubicValues},
                        .actions = std::move(actions)});
  return {std::move(found.differences), std::move(oldIssue.fileName)};
}

}  // namespace ratedesk
