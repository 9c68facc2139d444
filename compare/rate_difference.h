// The Rate Difference Finder: the rates that changed between two issues of a
// Hyundai rate sheet.
#pragma once

#include <string>
#include <vector>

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

struct DiffSummary {
  std::vector<Difference> differences;  // numbered from 1 in this order
  std::string oldFileName;              // with its extension, without folder
};

// The job: two file dialogs, the comparison, the two "_updated" saves, the
// completion message. Throws Failure on every failure.
DiffSummary comp();

}  // namespace ratedesk
