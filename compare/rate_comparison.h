// The comparison of the Rate Difference Finder: every rate line of the old
// conversion against every rate line of the new one with the same key
// (origin, destination, container), in the order of the plain walk
//
//   for each old line a, in order:
//     for each new line b, in order:
//       if key(a) == key(b) and rate(a) != rate(b):
//         record (key(a), rate(a), rate(b)); rate(a) = rate(b); mark a red
//
// where keys and rates compare as cell values (text equals identical text
// only, numeric kinds as numbers, text never equals a number). An old line
// matching several new lines is thus compared with each against its rate as
// updated so far.
#pragma once

#include <cstddef>
#include <vector>

#include "compare/rate_difference.h"
#include "sheets/output_book.h"
#include "sheets/value.h"

namespace ratedesk {

// One rate line as the comparison sees it.
struct RateLine {
  Value origin;       // Filled column A
  Value destination;  // Filled column B
  Value container;    // Filled column G
  Value rate;         // CubicValues column A
};

// Rate lines 1 to lineCount of a conversion: Filled row n + 1 with
// CubicValues row n; cells never set read as empty.
std::vector<RateLine> rateLinesOf(const OutputBook& filled, const OutputBook& cubicValues, std::size_t lineCount);

// What the walk gives: the entries in the order found, and per old line its
// rate at the end and whether it changed (and so is marked red).
struct RateChanges {
  std::vector<Difference> differences;
  std::vector<Value> finalRates;
  std::vector<bool> changed;
};

// The walk above with the new lines indexed by key: time grows with the lines
// plus the pairs of lines sharing a key, not with their product.
RateChanges compareRateLines(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines);

// The walk above as written, pair by pair: the reference that the indexed
// comparison is checked and measured against.
RateChanges compareRateLinesPairwise(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines);

// Writes the changes into the old conversion: each changed line's final rate
// into CubicValues row n, column A, and the red fill on that cell and on
// Filled row n + 1, column A.
void applyRateChanges(const RateChanges& changes, OutputBook& oldFilled, OutputBook& oldCubicValues);

}  // namespace ratedesk
