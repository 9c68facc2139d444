// A merged-cell range of a sheet, as a reader finds it.
#pragma once

#include <string>

namespace ratedesk {

// A merged-cell range as its two references, e.g. {"B5", "B9"}.
struct MergedRange {
  std::string topLeft;
  std::string bottomRight;
};

}  // namespace ratedesk
