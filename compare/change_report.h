// The change report: route by route, what changed between two issues of a
// Hyundai rate sheet.
//
// The Rate Difference Finder keys rate lines by origin, destination and
// container only, so an origin served by two routes gives entries that flip
// back and forth, and routes that appear or vanish give nothing. The change
// report keys them by origin, via word and container instead and pairs the
// n-th such line of the old issue with the n-th of the new one, in linear
// time. Keys and rates compare as cell values (text exactly, numbers as
// numbers, text never equal to a number).
//
//   const ChangeReport report = changeReport(convertHyundai(oldSheet, OriginCodes::AsRead).lines,
//                                            convertHyundai(newSheet, OriginCodes::AsRead).lines);
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "sheets/rate_line.h"
#include "sheets/value.h"

namespace ratedesk {

enum class ChangeClass {
  Increased,  // both rates numbers, the new one higher
  Decreased,  // both rates numbers, the new one lower
  Unchanged,  // the same value of the same kind ("ON REQUEST" twice, two empty cells)
  Changed,    // any other pair: a text or empty rate on a side, or a changed kind ("1000" against 1000)
  New,        // a line of the new issue only
  Removed,    // a line of the old issue only
};
inline constexpr std::size_t kChangeClasses = 6;

// "increased", "decreased", "unchanged", "changed", "new", "removed".
std::string_view changeClassName(ChangeClass c);

struct RouteChange {
  Value origin;     // as the line gives it (read without the origin code map)
  Value via;        // the via word
  Value container;  // "20Gp", "40Gp" or "40Hc"
  ChangeClass change = ChangeClass::Unchanged;
  std::optional<Value> oldRate;  // nothing for a new line
  std::optional<Value> newRate;  // nothing for a removed line
  // Both rates numbers: new - old, rounded to the decimals of the rates.
  std::optional<double> difference;
  // Both rates numbers, the old one not 0: the difference in percent of the
  // old rate, rounded to two decimals.
  std::optional<double> percent;
};

struct ChangeReport {
  std::array<std::size_t, kChangeClasses> counts{};  // by ChangeClass
  std::vector<RouteChange> lines;  // the old issue's lines in order, then the new issue's lines of its own
};

// The report of the two issues' lines (their origin, via, container and rate).
ChangeReport changeReport(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines);

}  // namespace ratedesk
