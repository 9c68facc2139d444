// The Rate Difference Finder's comparison: the indexed walk gives exactly
// what the pairwise walk gives (the same entries in the same order, final
// rates and marks) on lines generated from the input. Keys and rates come
// from small alphabets, texts and numbers mixed, so that lines share keys,
// a text "1" meets a number 1, and an empty cell meets them all.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/rate_comparison.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using ratedesk::Value;

Value cellOf(std::uint8_t byte) {
  switch (byte % 8) {
    case 0: return Value();
    case 1: return Value::text("1");
    case 2: return Value::number(1.0);
    case 3: return Value::boolean(true);
    case 4: return Value::text("CNSHA");
    case 5: return Value::text("cnsha");
    case 6: return Value::number(-0.0);
    default: return Value::number(static_cast<double>(byte >> 3));
  }
}

bool same(const ratedesk::Difference& a, const ratedesk::Difference& b) {
  return a.origin == b.origin && a.destination == b.destination && a.container == b.container &&
         a.oldRate == b.oldRate && a.newRate == b.newRate && a.oldRate.kind() == b.oldRate.kind() &&
         a.newRate.kind() == b.newRate.kind();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t lines = (size - 1) / 4;
  const std::size_t oldCount = lines == 0 ? 0 : data[0] % (lines + 1);
  ratedesk::RateLines oldLines;
  ratedesk::RateLines newLines;
  for (std::size_t i = 0; i < lines && i < 600; ++i) {
    const std::uint8_t* b = data + 1 + 4 * i;
    ratedesk::RateLine line;
    line.origin = cellOf(b[0] & 7);
    line.destination = cellOf(b[1] & 7);
    line.container = cellOf(b[2] & 3);
    line.rate = cellOf(b[3]);
    (i < oldCount ? oldLines : newLines).push_back(line);
  }
  const ratedesk::RateChanges indexed = ratedesk::compareRateLines(oldLines, newLines);
  const ratedesk::RateChanges pairwise = ratedesk::compareRateLinesPairwise(oldLines, newLines);
  ratedesk::fuzz::check(indexed.differences.size() == pairwise.differences.size(), "as many entries as the walk");
  for (std::size_t i = 0; i < indexed.differences.size(); ++i) {
    ratedesk::fuzz::check(same(indexed.differences[i], pairwise.differences[i]), "the walk's entries, in its order");
  }
  ratedesk::fuzz::check(indexed.finalRates == pairwise.finalRates, "the walk's final rates");
  for (std::size_t i = 0; i < indexed.finalRates.size(); ++i) {
    ratedesk::fuzz::check(indexed.finalRates[i].kind() == pairwise.finalRates[i].kind(), "final rates of the walk's kind");
  }
  ratedesk::fuzz::check(indexed.changed == pairwise.changed, "the walk's marks");
  return 0;
}
