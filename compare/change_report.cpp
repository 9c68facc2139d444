#include "compare/change_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "compare/line_keys.h"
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

// The key with the texts case folded (Unicode's, with compatibility forms:
// full-width letters fold to plain ones) and their white space dropped: keys
// that differ only so share it.
std::string looseKeyOf(const RateLines::Line& line) {
  std::string key;
  for (const Value* value : {&line.origin(), &line.via(), &line.container()}) {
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

// ---- the lines ------------------------------------------------------------------

bool sameKind(const Value& a, const Value& b) {
  return a.isText() == b.isText() && (a.isText() || a.kind() == b.kind());
}

// The class of a line of the old issue paired with one of the new.
ChangeClass classOf(const Value& a, const Value& b) {
  if (a.kind() == CellKind::Number && b.kind() == CellKind::Number) {
    if (b.number() > a.number()) return ChangeClass::Increased;
    if (b.number() < a.number()) return ChangeClass::Decreased;
    if (b.number() == a.number()) return ChangeClass::Unchanged;
    return ChangeClass::Changed;
  }
  return sameKind(a, b) && a == b ? ChangeClass::Unchanged : ChangeClass::Changed;
}

// The Excel row and the via cell a line was read from.
LinePlace placeOf(const RateLines::Line& line) { return {line.sourceRow() + 1, line.sourceVia()}; }

RouteChange matched(const RateLines::Line& oldLine, const RateLines::Line& newLine) {
  const Value& a = oldLine.rate();
  const Value& b = newLine.rate();
  RouteChange change{oldLine.origin(), oldLine.via(), oldLine.container(), classOf(a, b),   a, b,
                     std::nullopt,     std::nullopt,  placeOf(oldLine),    placeOf(newLine)};
  if (a.kind() == CellKind::Number && b.kind() == CellKind::Number) {
    const RateArithmetic worked = rateArithmetic(a.number(), b.number());
    change.difference = worked.difference;
    change.percent = worked.percent;
  }
  return change;
}

RouteChange alone(const RateLines::Line& line, ChangeClass change) {
  RouteChange out{line.origin(), line.via(),   line.container(), change,       std::nullopt,
                  std::nullopt,  std::nullopt, std::nullopt,     std::nullopt, std::nullopt};
  (change == ChangeClass::New ? out.newRate : out.oldRate) = line.rate();
  (change == ChangeClass::New ? out.newPlace : out.oldPlace) = placeOf(line);
  return out;
}

// ---- alignment ------------------------------------------------------------------

constexpr std::uint32_t kAlone = 0xFFFFFFFF;
using Positions = std::span<const std::uint32_t>;

// Pairs the old lines a[aFrom..aTo) with the new lines b[bFrom..bTo) one by
// one, in order.
void pairInOrder(Positions a, std::size_t aFrom, std::size_t aTo, Positions b, std::size_t bFrom, std::size_t bTo,
                 std::vector<std::uint32_t>& partner) {
  for (std::size_t i = aFrom, j = bFrom; i < aTo && j < bTo; ++i, ++j) partner[a[i]] = b[j];
}

// Aligns one key's old lines a with its new lines b (positions in the issues,
// in order) by their rates x and y, writing each old line's partner.
void alignKey(Positions a, const std::vector<long long>& x, Positions b, const std::vector<long long>& y,
              std::vector<std::uint32_t>& partner, std::vector<std::uint32_t>& longest) {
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
  longest.assign((m + 1) * (n + 1), 0);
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

// The lines' keys (origin, via word, container) as value numbers that the
// two issues share: equal exactly when the keys compare equal as cells.
class LineKeys {
 public:
  LineKeys(const RateLines& oldLines, const RateLines& newLines)
      : m_oldLines(oldLines),
        m_newLines(newLines),
        m_old(m_classes, oldLines.values()),
        m_new(m_classes, newLines.values()) {}

  // False when the key holds a value equal to nothing (a NaN).
  bool ofOld(std::size_t a, LineKey& key) { return keyOf(m_old, m_oldLines.compact()[a], key); }
  bool ofNew(std::size_t b, LineKey& key) { return keyOf(m_new, m_newLines.compact()[b], key); }

  // The key as the similar keys tell keys apart: every key without a
  // number alike.
  LineKey exactOld(std::size_t a) { return exact(m_old, m_oldLines.compact()[a]); }
  LineKey exactNew(std::size_t b) { return exact(m_new, m_newLines.compact()[b]); }

 private:
  static bool keyOf(PoolClasses& classes, const CompactLine& line, LineKey& key) {
    key = {classes(line.values[CompactLine::Origin]), classes(line.values[CompactLine::Via]),
           classes(line.values[CompactLine::Container])};
    return key[0] != kNoNumber && key[1] != kNoNumber && key[2] != kNoNumber;
  }
  static LineKey exact(PoolClasses& classes, const CompactLine& line) {
    LineKey key;
    return keyOf(classes, line, key) ? key : LineKey{kNoNumber, kNoNumber, kNoNumber};
  }

  const RateLines& m_oldLines;
  const RateLines& m_newLines;
  ValueClasses m_classes{ValueClasses::CellValue};
  PoolClasses m_old;
  PoolClasses m_new;
};

// Each old line's partner among the new lines, and the new lines left over.
struct Alignment {
  std::vector<std::uint32_t> partner;  // per old line, kAlone when it has none
  std::vector<std::uint32_t> newOnly;  // in order
};

// Groups the lines by key, then aligns each key's lines by their rates: two
// rates are equal ("unchanged") when they are the same value of the same
// kind; a NaN is equal to nothing.
Alignment align(LineKeys& keys, const RateLines& oldLines, const RateLines& newLines) {
  KeyNumbers groups(oldLines.size() / 4);
  std::vector<std::uint32_t> groupOfOld = numberKeys(groups, oldLines.size(), Numbering::Add,
                                                     [&](std::size_t a, LineKey& key) { return keys.ofOld(a, key); });
  std::vector<std::uint32_t> groupOfNew = numberKeys(groups, newLines.size(), Numbering::Find,
                                                     [&](std::size_t b, LineKey& key) { return keys.ofNew(b, key); });
  const GroupMembers oldMembers(groupOfOld, groups.size());
  const GroupMembers newMembers(groupOfNew, groups.size());
  groupOfOld = {};
  groupOfNew = {};

  ValueClasses rates(ValueClasses::SameKind);
  PoolClasses oldRates(rates, oldLines.values());
  PoolClasses newRates(rates, newLines.values());
  long long unequal = 0;  // a NaN's number: each its own
  const auto rateIds = [&](Positions at, const RateLines& lines, PoolClasses& classes, std::vector<long long>& out) {
    out.clear();
    for (const std::uint32_t i : at) {
      const std::uint32_t rate = classes(lines.compact()[i].values[CompactLine::Rate]);
      out.push_back(rate == kNoNumber ? --unequal : static_cast<long long>(rate));
    }
  };
  Alignment out;
  out.partner.assign(oldLines.size(), kAlone);
  std::vector<long long> x;
  std::vector<long long> y;
  std::vector<std::uint32_t> longest;  // the table of alignKey, reused
  for (std::uint32_t g = 0; g < groups.size(); ++g) {
    const Positions b = newMembers.of(g);
    if (b.empty()) continue;
    const Positions a = oldMembers.of(g);
    rateIds(a, oldLines, oldRates, x);
    rateIds(b, newLines, newRates, y);
    alignKey(a, x, b, y, out.partner, longest);
  }
  std::vector<bool> taken(newLines.size(), false);
  for (const std::uint32_t b : out.partner) {
    if (b != kAlone) taken[b] = true;
  }
  for (std::uint32_t b = 0; b < newLines.size(); ++b) {
    if (!taken[b]) out.newOnly.push_back(b);
  }
  return out;
}

ChangeCounts countsOf(const Alignment& alignment, const RateLines& oldLines, const RateLines& newLines) {
  ChangeCounts counts{};
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    const std::uint32_t b = alignment.partner[a];
    const ChangeClass change = b == kAlone ? ChangeClass::Removed : classOf(oldLines[a].rate(), newLines[b].rate());
    ++counts[static_cast<std::size_t>(change)];
  }
  counts[static_cast<std::size_t>(ChangeClass::New)] += alignment.newOnly.size();
  return counts;
}

// Flags the unpaired lines whose key differs only in white space or case
// from that of an unpaired line of the other issue.
void flagSimilarKeys(LineKeys& keys, const RateLines& oldLines, const RateLines& newLines, const Alignment& alignment,
                     std::vector<bool>& similarOld, std::vector<bool>& similarNew) {
  struct Keys {
    std::set<LineKey> old;
    std::set<LineKey> fresh;
  };
  std::unordered_map<std::string, Keys> byLoose;
  std::vector<std::uint32_t> removed;
  for (std::uint32_t a = 0; a < oldLines.size(); ++a) {
    if (alignment.partner[a] == kAlone) removed.push_back(a);
  }
  for (const std::uint32_t a : removed) byLoose[looseKeyOf(oldLines[a])].old.insert(keys.exactOld(a));
  for (const std::uint32_t b : alignment.newOnly) byLoose[looseKeyOf(newLines[b])].fresh.insert(keys.exactNew(b));
  const auto differs = [](const std::set<LineKey>& others, const LineKey& own) {
    return others.size() > 1 || (others.size() == 1 && *others.begin() != own);
  };
  similarOld.assign(oldLines.size(), false);
  for (const std::uint32_t a : removed) {
    similarOld[a] = differs(byLoose[looseKeyOf(oldLines[a])].fresh, keys.exactOld(a));
  }
  similarNew.assign(alignment.newOnly.size(), false);
  for (std::size_t k = 0; k < alignment.newOnly.size(); ++k) {
    const std::uint32_t b = alignment.newOnly[k];
    similarNew[k] = differs(byLoose[looseKeyOf(newLines[b])].old, keys.exactNew(b));
  }
}

}  // namespace

std::string changeCountsText(const ChangeCounts& counts) {
  std::string text;
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    text += (c == 0 ? "" : ", ") + std::to_string(counts[c]) + " " +
            std::string(changeClassName(static_cast<ChangeClass>(c)));
  }
  return text;
}

std::string_view changeClassName(ChangeClass c) {
  static constexpr std::array<std::string_view, kChangeClasses> kNames = {"increased", "decreased", "unchanged",
                                                                          "changed",   "new",       "removed"};
  return kNames[static_cast<std::size_t>(c)];
}

RouteChanges::RouteChanges(const RateLines& oldLines, const RateLines& newLines) : m_old(oldLines), m_new(newLines) {
  LineKeys keys(oldLines, newLines);
  Alignment alignment = align(keys, oldLines, newLines);
  m_counts = countsOf(alignment, oldLines, newLines);
  flagSimilarKeys(keys, oldLines, newLines, alignment, m_similarOld, m_similarNew);
  m_partner = std::move(alignment.partner);
  m_newOnly = std::move(alignment.newOnly);
}

void RouteChanges::forEach(const std::function<void(const RouteChange& line)>& visit) const {
  for (std::size_t a = 0; a < m_partner.size(); ++a) {
    if (m_partner[a] != kAlone) {
      visit(matched(m_old[a], m_new[m_partner[a]]));
      continue;
    }
    RouteChange line = alone(m_old[a], ChangeClass::Removed);
    line.similarKey = m_similarOld[a];
    visit(line);
  }
  for (std::size_t k = 0; k < m_newOnly.size(); ++k) {
    RouteChange line = alone(m_new[m_newOnly[k]], ChangeClass::New);
    line.similarKey = m_similarNew[k];
    visit(line);
  }
}

ChangeReport changeReport(const RateLines& oldLines, const RateLines& newLines) {
  const RouteChanges changes(oldLines, newLines);
  ChangeReport report;
  report.counts = changes.counts();
  report.lines.reserve(changes.size());
  changes.forEach([&](const RouteChange& line) { report.lines.push_back(line); });
  return report;
}

ChangeCounts changeCounts(const RateLines& oldLines, const RateLines& newLines) {
  LineKeys keys(oldLines, newLines);
  return countsOf(align(keys, oldLines, newLines), oldLines, newLines);
}

}  // namespace ratedesk
