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

#include "sheets/rate_line.h"
#include "sheets/value.h"

namespace ratedesk {

// One changed rate, as found.
struct Difference {
  Value origin;
  Value destination;
  Value container;  // "20Gp", "40Gp" or "40Hc"
  Value oldRate;    // the old line's rate as it stood when the change was found
  Value newRate;
};

// The comparison sees of a line its key (origin, destination, container)
// and its rate.
using RateLines = std::vector<RateLine>;

// What the walk gives: the entries in the order found, and per old line its
// rate at the end and whether it changed (and so is marked red).
struct RateChanges {
  std::vector<Difference> differences;
  std::vector<Value> finalRates;
  std::vector<bool> changed;
};

// The walk above with the new lines indexed by key: time grows with the lines
// plus the pairs of lines sharing a key, not with their product.
RateChanges compareRateLines(const RateLines& oldLines, const RateLines& newLines);

// The walk above as written, pair by pair: the reference that the indexed
// comparison is checked and measured against.
RateChanges compareRateLinesPairwise(const RateLines& oldLines, const RateLines& newLines);

// Writes the changes into the old lines: each changed line takes its final
// rate and the rateChanged mark.
void applyRateChanges(RateChanges changes, RateLines& oldLines);

}  // namespace ratedesk
