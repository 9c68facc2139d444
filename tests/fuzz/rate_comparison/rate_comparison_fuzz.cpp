// The Rate Difference Finder's comparison: the indexed walk gives exactly
// what the pairwise walk gives (the same entries in the same order, final
// rates and marks) on lines generated from the input, and every entry is a
// change. Keys and rates come from small alphabets, texts and numbers mixed,
// so that lines share keys, a text "1" meets a number 1, and an empty cell
// meets them all.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/rate_comparison.h"
#include "tests/fuzz/support/fuzz_check.h"

namespace {

using ratedesk::Value;
using LineComparisonFn = ratedesk::RateChanges (*)(const ratedesk::RateLines&, const ratedesk::RateLines&,
                                                   const ratedesk::DifferenceSink&);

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

// The entries of a walk as found, with the final rates it leaves.
struct Walked {
  std::vector<ratedesk::Difference> differences;
  ratedesk::RateChanges changes;
};

Walked walked(LineComparisonFn compare, const ratedesk::RateLines& oldLines, const ratedesk::RateLines& newLines) {
  Walked out;
  out.changes = compare(oldLines, newLines, [&](const ratedesk::Difference& d) {
    out.differences.push_back(d);
    return true;
  });
  return out;
}

bool same(const ratedesk::Difference& a, const ratedesk::Difference& b) {
  return a.oldLine == b.oldLine && a.newLine == b.newLine && a.rateFrom == b.rateFrom;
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
  const Walked indexed = walked(ratedesk::compareRateLines, oldLines, newLines);
  const Walked pairwise = walked(ratedesk::compareRateLinesPairwise, oldLines, newLines);
  ratedesk::fuzz::check(indexed.differences.size() == pairwise.differences.size(), "as many entries as the walk");
  ratedesk::fuzz::check(indexed.changes.differences == indexed.differences.size(), "every entry counted");
  for (std::size_t i = 0; i < indexed.differences.size(); ++i) {
    ratedesk::fuzz::check(same(indexed.differences[i], pairwise.differences[i]), "the walk's entries, in its order");
    const ratedesk::DifferenceValues v = ratedesk::valuesOf(indexed.differences[i], oldLines, newLines);
    ratedesk::fuzz::check(!(v.oldRate == v.newRate), "an entry is a change");
  }
  ratedesk::fuzz::check(indexed.changes.finalRateFrom == pairwise.changes.finalRateFrom,
                        "the walk's final rates and marks");
  return 0;
}
