#include "compare/rate_comparison.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

bool sameKey(const RateLine& a, const RateLine& b) {
  return a.origin == b.origin && a.destination == b.destination && a.container == b.container;
}

// A NaN equals nothing, not even itself: a line with one in its key can
// match no line and stays out of the index.
bool canMatch(const Value& value) { return value.isText() || !std::isnan(value.number()); }
bool canMatch(const RateLine& line) {
  return canMatch(line.origin) && canMatch(line.destination) && canMatch(line.container);
}

// A hash that values share whenever they compare equal: text by its bytes,
// every numeric kind by its double (so TRUE meets 1.0, and -0.0 meets 0.0).
std::size_t hashOf(const Value& value) {
  if (value.isText()) return std::hash<std::string_view>()(value.text());
  const double number = value.number() == 0.0 ? 0.0 : value.number();
  return std::hash<double>()(number) ^ 0x9e3779b97f4a7c15ULL;
}

struct KeyHash {
  std::size_t operator()(const RateLine* line) const {
    std::size_t h = hashOf(line->origin);
    h = h * 31 + hashOf(line->destination);
    return h * 31 + hashOf(line->container);
  }
};
struct KeyEqual {
  bool operator()(const RateLine* a, const RateLine* b) const { return sameKey(*a, *b); }
};

// The new lines grouped by key, each group in line order, laid out flat.
class NewLineIndex {
 public:
  explicit NewLineIndex(const RateLines& lines) {
    std::unordered_map<const RateLine*, std::uint32_t, KeyHash, KeyEqual> groups;
    groups.reserve(lines.size());
    std::vector<std::uint32_t> groupOf(lines.size(), kNone);
    for (std::size_t b = 0; b < lines.size(); ++b) {
      if (!canMatch(lines[b])) continue;
      const auto [it, added] = groups.try_emplace(&lines[b], static_cast<std::uint32_t>(groups.size()));
      groupOf[b] = it->second;
    }
    m_start.assign(groups.size() + 1, 0);
    for (const std::uint32_t g : groupOf) {
      if (g != kNone) ++m_start[g + 1];
    }
    for (std::size_t g = 0; g < groups.size(); ++g) m_start[g + 1] += m_start[g];
    m_members.resize(m_start.back());
    std::vector<std::uint32_t> next(m_start.begin(), m_start.end() - 1);
    for (std::size_t b = 0; b < lines.size(); ++b) {
      if (groupOf[b] != kNone) m_members[next[groupOf[b]]++] = static_cast<std::uint32_t>(b);
    }
    m_groups = std::move(groups);
  }

  // The new lines (counted from 0, in order) whose key equals the line's.
  std::span<const std::uint32_t> matching(const RateLine& line) const {
    if (!canMatch(line)) return {};
    const auto found = m_groups.find(&line);
    if (found == m_groups.end()) return {};
    const std::uint32_t g = found->second;
    return std::span<const std::uint32_t>(m_members).subspan(m_start[g], m_start[g + 1] - m_start[g]);
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::unordered_map<const RateLine*, std::uint32_t, KeyHash, KeyEqual> m_groups;
  std::vector<std::uint32_t> m_start;  // group g holds m_members[m_start[g] .. m_start[g + 1])
  std::vector<std::uint32_t> m_members;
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
    std::uint32_t& from = m_changes.finalRateFrom[a];
    const Value& current = from == Difference::kAsRead ? m_old[a].rate : m_new[from].rate;
    if (current == m_new[b].rate) return true;
    const Difference d{static_cast<std::uint32_t>(a), b, from};
    from = b;
    ++m_changes.differences;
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
  if (oldLines.size() >= Difference::kAsRead || newLines.size() >= Difference::kAsRead) {
    throw SheetError("too many rate lines to compare");
  }
}

}  // namespace

DifferenceValues valuesOf(const Difference& d, const RateLines& oldLines, const RateLines& newLines) {
  const RateLine& oldLine = oldLines[d.oldLine];
  const Value& oldRate = d.rateFrom == Difference::kAsRead ? oldLine.rate : newLines[d.rateFrom].rate;
  return {oldLine.origin, oldLine.destination, oldLine.container, oldRate, newLines[d.newLine].rate};
}

RateChanges compareRateLines(const RateLines& oldLines, const RateLines& newLines, const DifferenceSink& found) {
  checkLineCounts(oldLines, newLines);
  const NewLineIndex index(newLines);
  Walk walk(oldLines, newLines, found);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    for (const std::uint32_t b : index.matching(oldLines[a])) {
      if (!walk.step(a, b)) return std::move(walk).done();
    }
  }
  return std::move(walk).done();
}

RateChanges compareRateLinesPairwise(const RateLines& oldLines, const RateLines& newLines,
                                     const DifferenceSink& found) {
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

void applyRateChanges(const RateChanges& changes, RateLines& oldLines, const RateLines& newLines) {
  for (std::size_t a = 0; a < changes.finalRateFrom.size(); ++a) {
    const std::uint32_t from = changes.finalRateFrom[a];
    if (from == Difference::kAsRead) continue;
    oldLines[a].rate = newLines[from].rate;
    oldLines[a].rateChanged = true;
  }
}

}  // namespace ratedesk
