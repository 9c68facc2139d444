// The Rate Difference Finder: the rates that changed between two issues of a
// Hyundai rate sheet, written into the old issue's conversion.
//
//   RateDifferences found = findRateDifferences(oldSheet, newSheet);
//   found.differences.forEach([](std::uint64_t number, const DifferenceValues& d) { ...; return true; });
//   found.cubicValuesUpdated;  // the old rates, changed ones replaced and red
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "carriers/hyundai.h"
#include "compare/rate_comparison.h"
#include "sheets/sheet.h"
#include "sheets/writing/output_book.h"

namespace ratedesk {

// How the old lines are walked against the new ones: compareRateLines, or
// the pairwise walk it is checked and measured against.
using LineComparison = RateChanges (*)(const RateLines& oldLines, const RateLines& newLines,
                                       const DifferenceSink& found);

// The differences of two issues, found again by a walk over their lines each
// time they are visited: holding them costs the lines (as read, never
// changed) and which new lines each old line meets, never the entries,
// whatever their number. Copies share the lines.
class RateDifferenceList {
 public:
  // No difference.
  RateDifferenceList() = default;
  // The differences of the old lines, as read, against the new ones.
  RateDifferenceList(RateLines oldLines, RateLines newLines, LineComparison compare = compareRateLines);

  // How many there are.
  std::uint64_t size() const { return m_changes.differences; }
  bool empty() const { return size() == 0; }
  // What the walk left: the final rate of each old line.
  const RateChanges& changes() const { return m_changes; }
  const RateLines& oldLines() const;
  const RateLines& newLines() const;

  // Calls visit with each difference's number (from 1) and values, in the
  // order found, while it gives true.
  void forEach(const std::function<bool(std::uint64_t number, const DifferenceValues& values)>& visit) const;
  // The same walk handing over the differences as the lines they refer to.
  void walk(const DifferenceSink& visit) const;

 private:
  struct Lines {
    RateLines oldLines;
    RateLines newLines;
    KeyMatches matches;  // found once, when the comparison is compareRateLines
  };
  RateChanges walked(const DifferenceSink& visit) const;

  std::shared_ptr<const Lines> m_lines;
  LineComparison m_compare = compareRateLines;
  RateChanges m_changes;
};

// The changes found and the old issue's conversion with them written in.
struct RateDifferences {
  RateDifferenceList differences;  // numbered from 1 in the order found; its lines as read
  OutputBook filledUpdated;        // the old Filled workbook, the origins of changed lines red
  OutputBook cubicValuesUpdated;   // the old CubicValues workbook, changed rates replaced and red
};

// The core on two read sheets: both converted without the origin code map
// (the old one first), then compared. All in memory; throws as
// convertHyundai.
RateDifferences findRateDifferences(const Sheet& oldSheet, const Sheet& newSheet,
                                    LineComparison compare = compareRateLines);

struct DiffSummary {
  RateDifferenceList differences;  // numbered from 1 in the order found
  std::string oldFileName;         // with its extension, without folder
};

// The job: two file dialogs, each sheet read and converted (the old one
// before the second dialog), the comparison, the two "_updated" saves, the
// completion message (its details: the change report's counts of each class
// and the two workbooks written; where a ChangeReportView is installed, a
// button "Change Report..." that makes the whole report of the lines as read
// and shows it). Throws Failure on every failure.
DiffSummary comp();

}  // namespace ratedesk
