// The differences of a walk as text, one a line, for the comparison tests.
#pragma once

#include <string>

#include "compare/rate_comparison.h"
#include "compare/rate_difference.h"
#include "tests/support/test_support.h"

namespace ratedesk::test {

inline std::string describeDifference(const DifferenceValues& d) {
  return describe(d.origin) + " | " + describe(d.destination) + " | " + describe(d.container) + " | " +
         describe(d.oldRate) + " -> " + describe(d.newRate) + "\n";
}

// "N origin | destination | container | old -> new" for each, in order.
inline std::string describeDifferences(const RateDifferenceList& differences) {
  std::string out;
  differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    out += std::to_string(number) + " " + describeDifference(d);
    return true;
  });
  return out;
}

}  // namespace ratedesk::test
