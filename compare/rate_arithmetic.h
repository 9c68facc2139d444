// The difference of two rates and its percentage, worked out on the decimals
// the rates show (200 to 200.01 is 0.01, not the 0.0100000000000051 of the
// doubles), exactly, and rounded once at the end.
//
// Each rate is read as the shortest decimal that gives its double back
// (1.2345678901234567e19, 0.1), the two decimals are subtracted exactly, and
// the result is the double nearest to the exact difference (ties to even, as
// reading a decimal gives it). The percentage is the exact difference over
// the old rate's size, times 100, rounded half away from zero to two decimals
// as a spreadsheet's ROUND does, then the double nearest to that. This holds
// for every pair of finite doubles: the decimals are worked in integers of up
// to some 2,200 bits, enough for 1.7976931348623157e308 against 5e-324.
// A result past the largest double is an infinity; one below the smallest is 0.
//
//   const RateArithmetic a = rateArithmetic(800, 825);  // a.difference 25, *a.percent 3.13
#pragma once

#include <optional>

namespace ratedesk {

struct RateArithmetic {
  double difference = 0.0;        // new - old; 0.0, never -0.0, when they are equal
  std::optional<double> percent;  // nothing when the old rate is 0
};

// new - old and its percentage of the old rate's size. An infinity or a NaN,
// which no cell holds, is worked in doubles.
RateArithmetic rateArithmetic(double oldRate, double newRate);

}  // namespace ratedesk
