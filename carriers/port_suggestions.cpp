#include "carriers/port_suggestions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sheets/utf8_text.h"

namespace ratedesk {

namespace {

// ---- folding ----------------------------------------------------------------

char32_t fold(char32_t cp) {
  if (cp >= 0xFF01 && cp <= 0xFF5E) cp -= 0xFEE0;  // full-width forms
  if (cp == 0x3000) cp = U' ';                     // ideographic space
  if (cp >= U'A' && cp <= U'Z') return cp + 0x20;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  return cp;
}

bool isWordCharacter(char32_t cp) {
  if (cp < 0x80) return (cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9');
  if (cp < 0xC0 || cp == 0xD7 || cp == 0xF7) return false;
  if (cp >= 0x2000 && cp <= 0x2BFF) return false;  // punctuation, spaces, symbols, arrows
  if (cp >= 0x3000 && cp <= 0x303F) return false;  // CJK symbols and punctuation
  if (cp >= 0xFE30 && cp <= 0xFE6F) return false;  // CJK compatibility and small forms
  if (cp >= 0xFF5F && cp <= 0xFF65) return false;  // half-width punctuation
  return cp != 0xFEFF;
}

struct Folded {
  std::u32string compact;
  std::vector<std::u32string> words;
};

Folded foldName(std::string_view name) {
  Folded folded;
  bool inWord = false;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = fold(nextCodePoint(name, i));
    if (!isWordCharacter(cp)) {
      inWord = false;
      continue;
    }
    if (!inWord) folded.words.emplace_back();
    inWord = true;
    folded.words.back() += cp;
    folded.compact += cp;
  }
  return folded;
}

std::string toUtf8(const std::u32string& text) {
  std::string out;
  for (const char32_t cp : text) appendUtf8(out, cp);
  return out;
}

// Which characters occur: ASCII letters and digits a bit each, the rest
// hashed onto the remaining bits. A character of one text that the other
// lacks costs at least one edit, so the bits a text has and the other lacks
// are a lower bound of their distance.
std::uint64_t letterBits(const std::u32string& text) {
  std::uint64_t bits = 0;
  for (const char32_t cp : text) {
    unsigned bit = 0;
    if (cp >= U'a' && cp <= U'z') {
      bit = static_cast<unsigned>(cp - U'a');
    } else if (cp >= U'0' && cp <= U'9') {
      bit = 26 + static_cast<unsigned>(cp - U'0');
    } else {
      bit = 36 + static_cast<unsigned>(cp % 28);
    }
    bits |= std::uint64_t{1} << bit;
  }
  return bits;
}

// The edit distance of a and b when it is at most bound; bound + 1 otherwise.
// Only the diagonal band of width 2 * bound + 1 is filled, and the walk stops
// as soon as a whole row of it exceeds the bound. previous and current are
// scratch rows, reused from call to call.
std::size_t boundedDistance(const std::u32string& a, const std::u32string& b, std::size_t bound,
                            std::vector<std::size_t>& previous, std::vector<std::size_t>& current) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  const std::size_t over = bound + 1;
  if ((n > m ? n - m : m - n) > bound) return over;
  previous.assign(m + 1, over);
  current.assign(m + 1, over);
  for (std::size_t j = 0; j <= std::min(m, bound); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t lo = i > bound ? i - bound : 0;
    const std::size_t hi = std::min(m, i + bound);
    // The cells just outside the band stay "over" from the row before last.
    if (lo > 0) current[lo - 1] = over;
    current[0] = lo == 0 ? i : over;
    std::size_t best = current[0];
    for (std::size_t j = std::max<std::size_t>(lo, 1); j <= hi; ++j) {
      const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      const std::size_t value = std::min({substitute, previous[j] + 1, current[j - 1] + 1, over});
      current[j] = value;
      best = std::min(best, value);
    }
    if (best > bound) return over;
    std::swap(previous, current);
  }
  return std::min(previous[m], over);
}

}  // namespace

std::string compactPortName(std::string_view name) { return toUtf8(foldName(name).compact); }

std::vector<std::string> portNameWords(std::string_view name) {
  std::vector<std::string> words;
  for (const std::u32string& word : foldName(name).words) words.push_back(toUtf8(word));
  return words;
}

struct PortSuggester::Index {
  struct Row {
    std::u32string compact;            // empty: never suggested
    std::vector<std::uint32_t> words;  // word ids, sorted, each once
    std::uint64_t letters = 0;
  };
  std::vector<Row> rows;
  std::unordered_map<std::u32string, std::vector<std::uint32_t>> rowsOfCompact;  // rows in order
  std::unordered_map<std::u32string, std::uint32_t> wordIds;
  std::vector<std::vector<std::uint32_t>> rowsOfWord;    // per word id: rows in order
  std::vector<std::vector<std::uint32_t>> rowsOfLength;  // per compact length: rows in order
};

PortSuggester::PortSuggester(const std::vector<Value>& names) : m_index(std::make_unique<Index>()) {
  Index& index = *m_index;
  index.rows.resize(names.size());
  std::unordered_set<std::string_view> seen;  // lookup names of the rows above
  for (std::size_t p = 0; p < names.size(); ++p) {
    if (!names[p].isText() || !seen.insert(names[p].text()).second) continue;
    Folded folded = foldName(names[p].text());
    if (folded.compact.empty()) continue;
    const auto row = static_cast<std::uint32_t>(p);
    Index::Row& entry = index.rows[p];
    for (const std::u32string& word : folded.words) {
      const auto [it, added] = index.wordIds.try_emplace(word, static_cast<std::uint32_t>(index.rowsOfWord.size()));
      if (added) index.rowsOfWord.emplace_back();
      entry.words.push_back(it->second);
    }
    std::sort(entry.words.begin(), entry.words.end());
    entry.words.erase(std::unique(entry.words.begin(), entry.words.end()), entry.words.end());
    for (const std::uint32_t word : entry.words) index.rowsOfWord[word].push_back(row);
    if (index.rowsOfLength.size() <= folded.compact.size()) index.rowsOfLength.resize(folded.compact.size() + 1);
    index.rowsOfLength[folded.compact.size()].push_back(row);
    entry.letters = letterBits(folded.compact);
    index.rowsOfCompact[folded.compact].push_back(row);
    entry.compact = std::move(folded.compact);
  }
}

PortSuggester::~PortSuggester() = default;
PortSuggester::PortSuggester(PortSuggester&&) noexcept = default;
PortSuggester& PortSuggester::operator=(PortSuggester&&) noexcept = default;

std::vector<std::size_t> PortSuggester::suggest(std::string_view name, std::size_t limit) const {
  const Index& index = *m_index;
  const Folded folded = foldName(name);
  std::vector<std::size_t> chosen;
  if (folded.compact.empty() || limit == 0) return chosen;
  std::unordered_set<std::uint32_t> taken;
  const auto take = [&](std::uint32_t row) {
    if (chosen.size() < limit && taken.insert(row).second) chosen.push_back(row);
  };

  // 1. The same compact form.
  if (const auto found = index.rowsOfCompact.find(folded.compact); found != index.rowsOfCompact.end()) {
    for (const std::uint32_t row : found->second) take(row);
  }
  if (chosen.size() == limit) return chosen;

  // 2. One name's words all among the other's, the most shared first.
  std::vector<std::uint32_t> known;  // the name's words that some row holds
  std::unordered_set<std::u32string> distinct(folded.words.begin(), folded.words.end());
  for (const std::u32string& word : distinct) {
    if (const auto id = index.wordIds.find(word); id != index.wordIds.end()) known.push_back(id->second);
  }
  std::vector<std::uint32_t> hits;  // a row once for every word it shares
  for (const std::uint32_t word : known) {
    hits.insert(hits.end(), index.rowsOfWord[word].begin(), index.rowsOfWord[word].end());
  }
  std::sort(hits.begin(), hits.end());
  std::vector<std::pair<std::size_t, std::uint32_t>> sharing;  // (shared words, row)
  for (std::size_t i = 0; i < hits.size();) {
    std::size_t j = i;
    while (j < hits.size() && hits[j] == hits[i]) ++j;
    const std::size_t shared = j - i;
    if (shared == distinct.size() || shared == index.rows[hits[i]].words.size()) sharing.emplace_back(shared, hits[i]);
    i = j;
  }
  std::stable_sort(sharing.begin(), sharing.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [shared, row] : sharing) take(row);
  if (chosen.size() == limit) return chosen;

  // 3. A small edit distance, among the rows of nearly the same length.
  const std::size_t length = folded.compact.size();
  const std::size_t bound = length / 4;
  if (bound == 0) return chosen;
  const std::uint64_t letters = letterBits(folded.compact);
  std::vector<std::pair<std::size_t, std::uint32_t>> near;  // (distance, row)
  std::vector<std::size_t> previous;
  std::vector<std::size_t> current;
  const std::size_t last = std::min(length + bound, index.rowsOfLength.empty() ? 0 : index.rowsOfLength.size() - 1);
  for (std::size_t len = length - bound; len <= last; ++len) {
    for (const std::uint32_t row : index.rowsOfLength[len]) {
      const Index::Row& entry = index.rows[row];
      if (taken.count(row) != 0) continue;
      if (static_cast<std::size_t>(std::popcount(letters & ~entry.letters)) > bound ||
          static_cast<std::size_t>(std::popcount(entry.letters & ~letters)) > bound) {
        continue;
      }
      const std::size_t distance = boundedDistance(folded.compact, entry.compact, bound, previous, current);
      if (distance <= bound) near.emplace_back(distance, row);
    }
  }
  std::sort(near.begin(), near.end());
  for (const auto& [distance, row] : near) take(row);
  return chosen;
}

}  // namespace ratedesk
