// The Rate Difference Finder: the rates that changed between two issues of a
// Hyundai rate sheet, written into the old issue's conversion.
//
//   RateDifferences found = findRateDifferences(oldSheet, newSheet);
//   found.differences;         // in the order found
//   found.cubicValuesUpdated;  // the old rates, changed ones replaced and red
#pragma once

#include <string>
#include <vector>

#include "carriers/hyundai.h"
#include "compare/rate_comparison.h"
#include "sheets/output_book.h"
#include "sheets/sheet.h"

namespace ratedesk {

// The changes found and the old issue's conversion with them written in.
struct RateDifferences {
  std::vector<Difference> differences;  // numbered from 1 in this order
  OutputBook filledUpdated;             // the old Filled workbook, the origins of changed lines red
  OutputBook cubicValuesUpdated;        // the old CubicValues workbook, changed rates replaced and red
};

// How the old lines are walked against the new ones: compareRateLines, or
// the pairwise walk it is checked and measured against.
using LineComparison = RateChanges (*)(const ComparedLines& oldLines, const ComparedLines& newLines);

// The core on two read sheets: both converted without the origin code map
// (the old one first), then compared. All in memory; throws as
// convertHyundai.
RateDifferences findRateDifferences(const Sheet& oldSheet, const Sheet& newSheet,
                                    LineComparison compare = compareRateLines);

struct DiffSummary {
  std::vector<Difference> differences;  // numbered from 1 in this order
  std::string oldFileName;              // with its extension, without folder
};

// The job: two file dialogs, each sheet read and converted (the old one
// before the second dialog), the comparison, the two "_updated" saves, the
// completion message (its details: the change report's counts of each class
// and the two workbooks written). Throws Failure on every failure.
DiffSummary comp();

}  // namespace ratedesk
