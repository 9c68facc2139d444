#include "compare/rate_comparison.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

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
  std::vector<std::uint32_t> m_start;    // group g holds m_members[m_start[g] .. m_start[g + 1])
  std::vector<std::uint32_t> m_members;
};

RateChanges unchanged(const RateLines& oldLines) {
  RateChanges changes;
  changes.finalRates.reserve(oldLines.size());
  for (const RateLine& line : oldLines) changes.finalRates.push_back(line.rate);
  changes.changed.assign(oldLines.size(), false);
  return changes;
}

// One step of the walk: old line a (counted from 0) against a new line of the same key.
void compareRate(RateChanges& changes, std::size_t a, const RateLine& oldLine, const RateLine& newLine) {
  Value& current = changes.finalRates[a];
  if (current == newLine.rate) return;
  changes.differences.push_back({oldLine.origin, oldLine.destination, oldLine.container, current, newLine.rate});
  current = newLine.rate;
  changes.changed[a] = true;
}

}  // namespace

RateChanges compareRateLines(const RateLines& oldLines, const RateLines& newLines) {
  const NewLineIndex index(newLines);
  RateChanges changes = unchanged(oldLines);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    for (const std::uint32_t b : index.matching(oldLines[a])) compareRate(changes, a, oldLines[a], newLines[b]);
  }
  return changes;
}

RateChanges compareRateLinesPairwise(const RateLines& oldLines, const RateLines& newLines) {
  RateChanges changes = unchanged(oldLines);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    for (const RateLine& newLine : newLines) {
      if (sameKey(oldLines[a], newLine)) compareRate(changes, a, oldLines[a], newLine);
    }
  }
  return changes;
}

void applyRateChanges(RateChanges changes, RateLines& oldLines) {
  for (std::size_t a = 0; a < changes.changed.size(); ++a) {
    if (!changes.changed[a]) continue;
    oldLines[a].rate = std::move(changes.finalRates[a]);
    oldLines[a].rateChanged = true;
  }
}

}  // namespace ratedesk
