#include "compare/change_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "compare/rate_arithmetic.h"
#include "sheets/text/case_fold.h"
#include "sheets/white_space.h"

namespace ratedesk {

namespace {

// ---- keys -----------------------------------------------------------------------

// A text that two values share exactly when they compare equal: text by its
// bytes, every numeric kind by its double (-0.0 as 0.0), each with its length.
// A NaN equals nothing, so a key holding one is none.
bool appendKey(std::string& key, const Value& value) {
  if (value.isText()) {
    key += 't' + std::to_string(value.text().size()) + ':' + value.text();
    return true;
  }
  if (std::isnan(value.number())) return false;
  const double number = value.number() == 0.0 ? 0.0 : value.number();
  char bytes[sizeof number];
  std::memcpy(bytes, &number, sizeof number);
  key += 'n';
  key.append(bytes, sizeof bytes);
  return true;
}

std::optional<std::string> keyOf(const RateLine& line) {
  std::string key;
  if (!appendKey(key, line.origin) || !appendKey(key, line.via) || !appendKey(key, line.container)) {
    return std::nullopt;
  }
  return key;
}

// The key with the texts case folded (Unicode's, with compatibility forms:
// full-width letters fold to plain ones) and their white space dropped: keys
// that differ only so share it.
std::string looseKeyOf(const RateLine& line) {
  std::string key;
  for (const Value* value : {&line.origin, &line.via, &line.container}) {
    if (!value->isText()) {
      appendKey(key, *value);
      continue;
    }
    std::string text;
    const std::string folded = foldedCase(value->text());
    for (std::size_t i = 0; i < folded.size();) {
      if (const std::size_t space = whiteSpaceLength(folded, i); space > 0) {
        i += space;
        continue;
      }
      text += folded[i++];
    }
    key += 't' + std::to_string(text.size()) + ':' + text;
  }
  return key;
}

// Two rates are equal ("unchanged") when they are the same value of the same
// kind; a NaN is equal to nothing.
std::optional<std::string> rateKeyOf(const Value& rate) {
  std::string key;
  if (!rate.isText()) key += static_cast<char>('0' + static_cast<int>(rate.kind()));
  if (!appendKey(key, rate)) return std::nullopt;
  return key;
}

// ---- the lines ------------------------------------------------------------------

bool sameKind(const Value& a, const Value& b) {
  return a.isText() == b.isText() && (a.isText() || a.kind() == b.kind());
}

// The Excel row and the via cell a line was read from.
LinePlace placeOf(const RateLine& line) { return {line.source.row + 1, line.source.via}; }

RouteChange matched(const RateLine& oldLine, const RateLine& newLine) {
  RouteChange change{oldLine.origin, oldLine.via,  oldLine.container, ChangeClass::Changed, oldLine.rate,
                     newLine.rate,   std::nullopt, std::nullopt,      placeOf(oldLine),     placeOf(newLine)};
  const Value& a = oldLine.rate;
  const Value& b = newLine.rate;
  if (a.kind() == CellKind::Number && b.kind() == CellKind::Number) {
    if (b.number() > a.number()) change.change = ChangeClass::Increased;
    if (b.number() < a.number()) change.change = ChangeClass::Decreased;
    if (b.number() == a.number()) change.change = ChangeClass::Unchanged;
    const RateArithmetic worked = rateArithmetic(a.number(), b.number());
    change.difference = worked.difference;
    change.percent = worked.percent;
  } else if (sameKind(a, b) && a == b) {
    change.change = ChangeClass::Unchanged;
  }
  return change;
}

RouteChange alone(const RateLine& line, ChangeClass change) {
  RouteChange out{line.origin,  line.via,     line.container, change,       std::nullopt,
                  std::nullopt, std::nullopt, std::nullopt,   std::nullopt, std::nullopt};
  (change == ChangeClass::New ? out.newRate : out.oldRate) = line.rate;
  (change == ChangeClass::New ? out.newPlace : out.oldPlace) = placeOf(line);
  return out;
}

// ---- alignment ------------------------------------------------------------------

constexpr std::size_t kAlone = static_cast<std::size_t>(-1);

// The rates of one key's lines as numbers, equal exactly when the rates are.
std::vector<long long> rateIds(const std::vector<RateLine>& lines, const std::vector<std::size_t>& at,
                               std::unordered_map<std::string, long long>& ids, long long& unequal) {
  std::vector<long long> out;
  out.reserve(at.size());
  for (const std::size_t i : at) {
    const std::optional<std::string> key = rateKeyOf(lines[i].rate);
    out.push_back(key ? ids.try_emplace(*key, static_cast<long long>(ids.size())).first->second : --unequal);
  }
  return out;
}

// Pairs the old lines a[lo..] with the new lines b[lo..] one by one, in order.
void pairInOrder(const std::vector<std::size_t>& a, std::size_t aFrom, std::size_t aTo,
                 const std::vector<std::size_t>& b, std::size_t bFrom, std::size_t bTo,
                 std::vector<std::size_t>& partner) {
  for (std::size_t i = aFrom, j = bFrom; i < aTo && j < bTo; ++i, ++j) partner[a[i]] = b[j];
}

// Aligns one key's old lines a with its new lines b (positions in the issues,
// in order), writing each old line's partner.
void alignKey(const std::vector<std::size_t>& a, const std::vector<long long>& x, const std::vector<std::size_t>& b,
              const std::vector<long long>& y, std::vector<std::size_t>& partner) {
  std::size_t head = 0;
  while (head < x.size() && head < y.size() && x[head] == y[head]) {
    partner[a[head]] = b[head];
    ++head;
  }
  std::size_t tail = 0;
  while (tail < x.size() - head && tail < y.size() - head && x[x.size() - 1 - tail] == y[y.size() - 1 - tail]) {
    partner[a[x.size() - 1 - tail]] = b[y.size() - 1 - tail];
    ++tail;
  }
  const std::size_t m = x.size() - head - tail;
  const std::size_t n = y.size() - head - tail;
  if (m == 0 || n == 0) return;
  if (m * n > kAlignedCells) {
    pairInOrder(a, head, head + m, b, head, head + n, partner);
    return;
  }
  // longest[i][j]: the longest run of equal rates in order of x[head + i..]
  // and y[head + j..] (the middle part).
  std::vector<std::uint32_t> longest((m + 1) * (n + 1), 0);
  const auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return longest[i * (n + 1) + j]; };
  for (std::size_t i = m; i-- > 0;) {
    for (std::size_t j = n; j-- > 0;) {
      at(i, j) = x[head + i] == y[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    }
  }
  // Walk it: equal rates pair; the lines between two pairs pair in order.
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t gapI = 0;
  std::size_t gapJ = 0;
  while (i < m && j < n) {
    if (x[head + i] == y[head + j]) {
      pairInOrder(a, head + gapI, head + i, b, head + gapJ, head + j, partner);
      partner[a[head + i]] = b[head + j];
      gapI = ++i;
      gapJ = ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;  // on a tie the old line is passed first
    } else {
      ++j;
    }
  }
  pairInOrder(a, head + gapI, head + m, b, head + gapJ, head + n, partner);
}

// Flags the unpaired lines whose key differs only in white space or case
// from that of an unpaired line of the other issue.
void flagSimilarKeys(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines, ChangeReport& report,
                     const std::vector<std::size_t>& removed, const std::vector<std::size_t>& newOnly,
                     std::size_t firstNew) {
  struct Keys {
    std::unordered_set<std::string> old;
    std::unordered_set<std::string> fresh;
  };
  std::unordered_map<std::string, Keys> byLoose;
  const auto exact = [](const RateLine& line) { return keyOf(line).value_or(std::string("\x01nan")); };
  for (const std::size_t a : removed) byLoose[looseKeyOf(oldLines[a])].old.insert(exact(oldLines[a]));
  for (const std::size_t b : newOnly) byLoose[looseKeyOf(newLines[b])].fresh.insert(exact(newLines[b]));
  const auto differs = [](const std::unordered_set<std::string>& others, const std::string& own) {
    return others.size() > 1 || (others.size() == 1 && *others.begin() != own);
  };
  for (const std::size_t a : removed) {
    const Keys& keys = byLoose[looseKeyOf(oldLines[a])];
    report.lines[a].similarKey = differs(keys.fresh, exact(oldLines[a]));
  }
  for (std::size_t k = 0; k < newOnly.size(); ++k) {
    const Keys& keys = byLoose[looseKeyOf(newLines[newOnly[k]])];
    report.lines[firstNew + k].similarKey = differs(keys.old, exact(newLines[newOnly[k]]));
  }
}

}  // namespace

std::string changeCountsText(const ChangeReport& report) {
  std::string text;
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    text += (c == 0 ? "" : ", ") + std::to_string(report.counts[c]) + " " +
            std::string(changeClassName(static_cast<ChangeClass>(c)));
  }
  return text;
}

std::string_view changeClassName(ChangeClass c) {
  static constexpr std::array<std::string_view, kChangeClasses> kNames = {"increased", "decreased", "unchanged",
                                                                          "changed",   "new",       "removed"};
  return kNames[static_cast<std::size_t>(c)];
}

ChangeReport changeReport(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines) {
  struct Group {
    std::vector<std::size_t> oldLines;
    std::vector<std::size_t> newLines;
  };
  std::unordered_map<std::string, Group> groups;
  groups.reserve(oldLines.size());
  std::vector<std::string> order;  // keys in the order first met, so that the work is the same every run
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    if (auto key = keyOf(oldLines[a])) {
      auto [it, added] = groups.try_emplace(std::move(*key));
      if (added) order.push_back(it->first);
      it->second.oldLines.push_back(a);
    }
  }
  for (std::size_t b = 0; b < newLines.size(); ++b) {
    if (auto key = keyOf(newLines[b])) {
      if (auto it = groups.find(*key); it != groups.end()) it->second.newLines.push_back(b);
    }
  }

  std::vector<std::size_t> partner(oldLines.size(), kAlone);  // per old line: its new line
  for (const std::string& key : order) {
    const Group& group = groups.at(key);
    if (group.newLines.empty()) continue;
    std::unordered_map<std::string, long long> ids;
    long long unequal = 0;
    const std::vector<long long> x = rateIds(oldLines, group.oldLines, ids, unequal);
    const std::vector<long long> y = rateIds(newLines, group.newLines, ids, unequal);
    alignKey(group.oldLines, x, group.newLines, y, partner);
  }
  std::vector<bool> taken(newLines.size(), false);
  for (const std::size_t b : partner) {
    if (b != kAlone) taken[b] = true;
  }

  ChangeReport report;
  std::vector<std::size_t> removed;
  std::vector<std::size_t> newOnly;
  for (std::size_t b = 0; b < newLines.size(); ++b) {
    if (!taken[b]) newOnly.push_back(b);
  }
  report.lines.reserve(oldLines.size() + newOnly.size());
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    if (partner[a] == kAlone) removed.push_back(a);
    report.lines.push_back(partner[a] == kAlone ? alone(oldLines[a], ChangeClass::Removed)
                                                : matched(oldLines[a], newLines[partner[a]]));
  }
  for (const std::size_t b : newOnly) report.lines.push_back(alone(newLines[b], ChangeClass::New));
  flagSimilarKeys(oldLines, newLines, report, removed, newOnly, oldLines.size());
  for (const RouteChange& line : report.lines) ++report.counts[static_cast<std::size_t>(line.change)];
  return report;
}

}  // namespace ratedesk
