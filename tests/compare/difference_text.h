// Rate lines and the differences of a walk as text, one a line, for the
// tests of the comparison and of its record.
#pragma once

#include <string>
#include <utility>

#include "compare/rate_comparison.h"
#include "compare/rate_difference.h"
#include "tests/support/test_support.h"

namespace ratedesk::test {

// A rate line to "AUEC" with the origin, container and rate.
inline RateLine rateLine(Value origin, Value container, Value rate) {
  RateLine line;
  line.origin = std::move(origin);
  line.destination = Value::text("AUEC");
  line.container = std::move(container);
  line.rate = std::move(rate);
  return line;
}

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
