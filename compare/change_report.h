// The change report: route by route, what changed between two issues of a
// Hyundai rate sheet.
//
// The Rate Difference Finder keys rate lines by origin, destination and
// container only, so an origin served by two routes gives entries that flip
// back and forth, and routes that appear or vanish give nothing. The change
// report keys them by origin, via word and container instead, and within a
// key aligns the two issues' lines as a text comparison aligns lines: the
// longest run of equal rates in order stays paired as "unchanged", and only
// the lines between two such pairs are paired in order, what is left over
// being "new" or "removed". Keys and rates compare as cell values (text
// exactly, numbers as numbers, text never equal to a number).
//
// Cost: linear in the lines, and for a key that both issues repeat, at most
// kAlignedCells steps of alignment: beyond that (a key on some 700 lines of
// each issue) its lines are paired in order, after the equal lines at its
// start and end.
//
//   const ChangeReport report = changeReport(convertHyundai(oldSheet, OriginCodes::AsRead).lines,
//                                            convertHyundai(newSheet, OriginCodes::AsRead).lines);
//   changeCounts(oldLines, newLines);  // the counts alone, without the lines of the report
//   RouteChanges(oldLines, newLines).forEach([](const RouteChange& line) { ...; });  // made one at a time
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/rates/rate_lines.h"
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

// The alignment steps one key may take; see above.
inline constexpr std::size_t kAlignedCells = 500'000;

// Where a line was read: its sheet row (Excel's number, from 1) and the
// routing text (the via cell) its via word came from.
struct LinePlace {
  std::size_t row = 0;
  Value routing;
  bool operator==(const LinePlace&) const = default;
};

struct RouteChange {
  Value origin;     // as the line gives it (read without the origin code map)
  Value via;        // the via word
  Value container;  // "20Gp", "40Gp" or "40Hc"
  ChangeClass change = ChangeClass::Unchanged;
  std::optional<Value> oldRate;  // nothing for a new line
  std::optional<Value> newRate;  // nothing for a removed line
  // Both rates numbers: new - old, worked out on the decimals the rates show
  // (200 to 200.01 is 0.01).
  std::optional<double> difference;
  // Both rates numbers, the old one not 0: the difference in percent of the
  // old rate's size, rounded half away from zero to two decimals as a
  // spreadsheet's ROUND does (800 to 825 is 3.13; -200 to -100 is 50).
  std::optional<double> percent;
  std::optional<LinePlace> oldPlace;  // nothing for a new line
  std::optional<LinePlace> newPlace;  // nothing for a removed line
  // A new or removed line whose key differs only in white space or the case
  // of its letters from that of a removed or new line: "CNSHA" and "CNSHA ".
  bool similarKey = false;
};

// The lines of each class, by ChangeClass.
using ChangeCounts = std::array<std::size_t, kChangeClasses>;

struct ChangeReport {
  ChangeCounts counts{};
  std::vector<RouteChange> lines;  // the old issue's lines in order, then the new issue's lines of its own

  void forEach(const std::function<void(const RouteChange& line)>& visit) const {
    for (const RouteChange& line : lines) visit(line);
  }
};

// The report of two issues' lines (their origin, via, container, rate, sheet
// row and via cell), aligned once and made a line at a time as it is walked:
// it holds a few bytes a line besides the lines, which must outlive it as
// they are.
class RouteChanges {
 public:
  RouteChanges(const RateLines& oldLines, const RateLines& newLines);

  const ChangeCounts& counts() const { return m_counts; }
  // How many lines the report has.
  std::size_t size() const { return m_partner.size() + m_newOnly.size(); }
  // Calls visit with each line of the report, in its order. The line given
  // lives until visit returns.
  void forEach(const std::function<void(const RouteChange& line)>& visit) const;

 private:
  const RateLines& m_old;
  const RateLines& m_new;
  std::vector<std::uint32_t> m_partner;  // per old line: the new line paired with it, or none
  std::vector<std::uint32_t> m_newOnly;  // the new lines paired with none, in order
  std::vector<bool> m_similarOld;        // per old line: paired with none, and its key similar to a new one's
  std::vector<bool> m_similarNew;        // per line of m_newOnly: its key similar to a removed one's
  ChangeCounts m_counts{};
};

// The whole report of the two issues' lines, kept.
ChangeReport changeReport(const RateLines& oldLines, const RateLines& newLines);

// The counts of the report, worked out without making its lines.
ChangeCounts changeCounts(const RateLines& oldLines, const RateLines& newLines);

// The counts of each class: "3 increased, 0 decreased, 12 unchanged, 0 changed, 1 new, 0 removed".
std::string changeCountsText(const ChangeCounts& counts);

}  // namespace ratedesk
