/*
 * Pairs old and new lines of equal key and steps through the pairs in order, each old line's rate
 * carried from one step to the next. The pairs come either from KeyMatches, which groups the new
 * lines by key number, or from testing every pair with sameKey; both feed the same Walk. The lines
 * are never altered: an updated rate is held as the index of the new line it came from.
 */
#include "compare/rate_comparison.h"

#include <cstdint>
#include <utility>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

// Must agree with ValueClasses::CellValue on what is equal, or the pairwise and the indexed
// comparison would find different pairs.
bool sameKey(const RateLines::Line& a, const RateLines::Line& b) {
  return a.origin() == b.origin() && a.destination() == b.destination() && a.container() == b.container();
}

// A line's key as the numbers of its values; nothing when a value of it
// equals nothing (a NaN), so that it can match no line.
class KeysOf {
 public:
  KeysOf(ValueClasses& classes, const RateLines& lines) : m_lines(lines), m_classes(classes, lines.values()) {}

  bool key(std::size_t n, LineKey& key) {
    const CompactLine& line = m_lines.compact()[n];
    key = {m_classes(line.values[CompactLine::Origin]), m_classes(line.values[CompactLine::Destination]),
           m_classes(line.values[CompactLine::Container])};
    // Two NaN values both get kNoNumber, so without this test their keys would match each other.
    return key[0] != kNoNumber && key[1] != kNoNumber && key[2] != kNoNumber;
  }

 private:
  const RateLines& m_lines;
  PoolClasses m_classes;
};

// The walk's state: each old line's current rate, by where it comes from.
class Walk {
 public:
  Walk(const RateLines& oldLines, const RateLines& newLines, const DifferenceSink& found)
      : m_old(oldLines), m_new(newLines), m_found(found) {
    m_changes.finalRateFrom.assign(oldLines.size(), Difference::kAsRead);
  }

  // One step: old line a against new line b of the same key. False once the
  // sink has ended the walk.
  bool step(std::size_t a, std::uint32_t b) {
    // A reference into the result, so the assignment below is what later steps on the same old
    // line see. An old rate of 100 against new rates 120, 120, 110 gives two differences, 100 to
    // 120 and 120 to 110.
    std::uint32_t& from = m_changes.finalRateFrom[a];
    const Value& current = from == Difference::kAsRead ? m_old[a].rate() : m_new[from].rate();
    if (current == m_new[b].rate()) return true;
    // Built before from is overwritten, as it must hold where the old rate came from.
    const Difference d{static_cast<std::uint32_t>(a), b, from};
    from = b;
    ++m_changes.differences;
    // By now the change is counted and applied, so the difference at which the sink ends the walk
    // is included in the result. An empty sink lets the walk run through.
    return !m_found || m_found(d);
  }

  RateChanges done() && { return std::move(m_changes); }

 private:
  const RateLines& m_old;
  const RateLines& m_new;
  const DifferenceSink& m_found;
  RateChanges m_changes;
};

// Line numbers are kept in 32 bits: more lines than that no sheet can hold.
void checkLineCounts(const RateLines& oldLines, const RateLines& newLines) {
  // The limit itself is refused too, so no line number can be mistaken for kAsRead.
  if (oldLines.size() >= Difference::kAsRead || newLines.size() >= Difference::kAsRead) {
    throw SheetError("too many rate lines to compare");
  }
}

}  // namespace

// One ValueClasses numbers both issues, since numbers from separate ones could not be compared.
// The new lines are added first and the old ones only looked up, so an old key that no new line
// has gets kNoNumber, the same value as kNone.
KeyMatches::KeyMatches(const RateLines& oldLines, const RateLines& newLines) {
  checkLineCounts(oldLines, newLines);
  ValueClasses classes(ValueClasses::CellValue);
  KeysOf newKeys(classes, newLines);
  // A starting size only: the table grows when more than a quarter of the new lines have distinct
  // keys.
  KeyNumbers groups(newLines.size() / 4);
  const std::vector<std::uint32_t> groupOfNew = numberKeys(
      groups, newLines.size(), Numbering::Add, [&](std::size_t b, LineKey& key) { return newKeys.key(b, key); });
  m_members = GroupMembers(groupOfNew, groups.size());
  KeysOf oldKeys(classes, oldLines);
  m_groupOf = numberKeys(groups, oldLines.size(), Numbering::Find,
                         [&](std::size_t a, LineKey& key) { return oldKeys.key(a, key); });
}

DifferenceValues valuesOf(const Difference& d, const RateLines& oldLines, const RateLines& newLines) {
  const RateLines::Line oldLine = oldLines[d.oldLine];
  const Value& oldRate = d.rateFrom == Difference::kAsRead ? oldLine.rate() : newLines[d.rateFrom].rate();
  return {oldLine.origin(), oldLine.destination(), oldLine.container(), oldRate, newLines[d.newLine].rate()};
}

// The matches must have been made from these same two lists, as they hold bare line indexes.
RateChanges walkRateLines(const KeyMatches& matches, const RateLines& oldLines, const RateLines& newLines,
                          const DifferenceSink& found) {
  Walk walk(oldLines, newLines, found);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    for (const std::uint32_t b : matches.of(a)) {
      // Old lines not yet reached keep kAsRead in the result.
      if (!walk.step(a, b)) return std::move(walk).done();
    }
  }
  return std::move(walk).done();
}

RateChanges compareRateLines(const RateLines& oldLines, const RateLines& newLines, const DifferenceSink& found) {
  return walkRateLines(KeyMatches(oldLines, newLines), oldLines, newLines, found);
}

RateChanges compareRateLinesPairwise(const RateLines& oldLines, const RateLines& newLines,
                                     const DifferenceSink& found) {
  // Needed here because no KeyMatches is built, whose constructor otherwise makes this check; it
  // also keeps the cast of b below from losing bits.
  checkLineCounts(oldLines, newLines);
  Walk walk(oldLines, newLines, found);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    for (std::size_t b = 0; b < newLines.size(); ++b) {
      if (sameKey(oldLines[a], newLines[b]) && !walk.step(a, static_cast<std::uint32_t>(b))) {
        return std::move(walk).done();
      }
    }
  }
  return std::move(walk).done();
}

}  // namespace ratedesk
