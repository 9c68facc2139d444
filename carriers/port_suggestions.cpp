#include "carriers/port_suggestions.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "sheets/text/utf8_text.h"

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

// ---- likeness -----------------------------------------------------------------

constexpr std::size_t kSharedWordCharacters = 4;  // what the shared words must hold at least

// The edits allowed between two compact forms, by the length of the longer:
// none when either is under 4 characters ("Kob" is no misspelt "KOBE").
std::size_t editBound(std::size_t a, std::size_t b) {
  if (std::min(a, b) < 4) return 0;
  return std::max(a, b) <= 8 ? 1 : 2;
}

bool lengthsClose(std::size_t a, std::size_t b) { return (a > b ? a - b : b - a) <= editBound(a, b); }

// The most characters to drop from a form of this length to meet any form
// close to it: each side drops at most the edits, and the longer side as many
// more as it is longer.
std::size_t mostDrops(std::size_t length) {
  std::size_t most = 0;
  for (std::size_t other = length > 2 ? length - 2 : 0; other <= length + 2; ++other) {
    if (!lengthsClose(length, other)) continue;
    const std::size_t edits = editBound(length, other);
    const std::size_t shorter = other > length ? other - length : 0;
    most = std::max(most, edits - std::min(edits, shorter));
  }
  return most;
}

// The most edits that any form may be away from a form of this length.
std::size_t mostEdits(std::size_t length) {
  std::size_t most = 0;
  for (std::size_t other = length > 2 ? length - 2 : 0; other <= length + 2; ++other) {
    if (lengthsClose(length, other)) most = std::max(most, editBound(length, other));
  }
  return most;
}

// The same first character, or the first two swapped.
bool startAlike(const std::u32string& a, const std::u32string& b) {
  if (a.empty() || b.empty()) return false;
  if (a[0] == b[0]) return true;
  return a.size() > 1 && b.size() > 1 && a[0] == b[1] && a[1] == b[0];
}

// Which characters occur: ASCII letters and digits a bit each, the rest
// hashed onto the remaining bits. Every edit removes at most one character
// that a text has and the other lacks, so the bits one has and the other
// lacks are a lower bound of their distance.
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

// The distance of a and b (insertions, deletions, substitutions and swaps of
// neighbours, no character edited twice) when it is at most bound; bound + 1
// otherwise. Only the diagonal band of width 2 * bound + 1 is filled, and the
// walk stops once two rows of it exceed the bound (a swap reaches two rows
// back). The rows are scratch, reused from call to call.
struct DistanceRows {
  std::vector<std::size_t> beforeLast;
  std::vector<std::size_t> last;
  std::vector<std::size_t> current;
};

std::size_t boundedDistance(const std::u32string& a, const std::u32string& b, std::size_t bound, DistanceRows& rows) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  const std::size_t over = bound + 1;
  if ((n > m ? n - m : m - n) > bound) return over;
  std::vector<std::size_t>& beforeLast = rows.beforeLast;
  std::vector<std::size_t>& last = rows.last;
  std::vector<std::size_t>& current = rows.current;
  beforeLast.assign(m + 1, over);
  last.assign(m + 1, over);
  current.assign(m + 1, over);
  for (std::size_t j = 0; j <= std::min(m, bound); ++j) last[j] = j;
  std::size_t lastBest = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t lo = i > bound ? i - bound : 0;
    const std::size_t hi = std::min(m, i + bound);
    if (lo > 0) current[lo - 1] = over;
    if (hi < m) current[hi + 1] = over;
    current[0] = lo == 0 ? i : over;
    std::size_t best = current[0];
    for (std::size_t j = std::max<std::size_t>(lo, 1); j <= hi; ++j) {
      std::size_t value = std::min({last[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), last[j] + 1, current[j - 1] + 1});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        value = std::min(value, beforeLast[j - 2] + 1);
      current[j] = std::min(value, over);
      best = std::min(best, current[j]);
    }
    if (best > bound && lastBest > bound) return over;
    lastBest = best;
    std::swap(beforeLast, last);
    std::swap(last, current);
  }
  return std::min(last[m], over);
}

// ---- pairs of neighbouring characters ------------------------------------------

// A compact form is read as its pairs with a mark before and after it
// ("^k", "ko", "ob", "be", "e$"); the k-th occurrence of a pair is a token of
// its own, so that two texts share as many tokens as they share pairs. An edit
// breaks at most 3 pairs of a text, so texts d edits apart share at least
// (pairs of either) - 3d tokens.
constexpr char32_t kBefore = 0x110000;
constexpr char32_t kAfter = 0x110001;

std::vector<std::uint64_t> pairTokens(const std::u32string& compact) {
  std::vector<std::uint64_t> pairs;
  pairs.reserve(compact.size() + 1);
  char32_t previous = kBefore;
  for (std::size_t i = 0; i <= compact.size(); ++i) {
    const char32_t next = i < compact.size() ? compact[i] : kAfter;
    pairs.push_back((std::uint64_t{previous} << 43) | (std::uint64_t{next} << 22));
    previous = next;
  }
  std::vector<std::uint64_t> sorted = pairs;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if ((sorted[i] & ~std::uint64_t{0x3FFFFF}) == (sorted[i - 1] & ~std::uint64_t{0x3FFFFF})) {
      sorted[i] = sorted[i - 1] + 1;  // the next occurrence; 4 million of one pair fit
    }
  }
  return sorted;
}

// ---- forms with characters dropped ---------------------------------------------

// Two forms at most d edits apart become one form when at most d characters
// are dropped from each (a swap: drop one of the two from both sides), and
// the shorter drops that many fewer. So the forms of the table, each with
// every choice of up to mostDrops characters dropped, are kept by hash, and a
// name's own such forms find them; they are hashed when the first name needs
// them. That serves forms of up to kDroppingLength
// characters; longer ones (few, and apart from most) are found by their pairs
// of neighbouring characters.
constexpr std::size_t kDroppingLength = 24;

// Hashes of forms as sums of (character + 1) x P^position, modulo 2^64: the
// form with a character dropped is then a sum of three pieces of the prefix
// sums, with no form built.
constexpr std::uint64_t kP = 0x9E3779B97F4A7C15ULL;  // odd, so it has an inverse modulo 2^64

constexpr std::uint64_t inverseOf(std::uint64_t odd) {
  std::uint64_t x = odd;  // right in 3 bits; each step doubles them
  for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
  return x;
}
constexpr std::uint64_t kInverseP = inverseOf(kP);

std::uint64_t mixed(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 29);
}

// The sums of the form with 0 to drops (at most 2) characters dropped (one
// form may come more than once: a run of equal characters).
std::vector<std::uint64_t> droppedSums(const std::u32string& compact, std::size_t drops) {
  const std::size_t n = compact.size();
  std::vector<std::uint64_t> prefix(n + 1, 0);  // prefix[k]: the sum over the first k characters
  std::uint64_t power = 1;
  for (std::size_t t = 0; t < n; ++t) {
    prefix[t + 1] = prefix[t] + (std::uint64_t{compact[t]} + 1) * power;
    power *= kP;
  }
  // The characters from a to b (not included), moved `shift` places to the front.
  const auto piece = [&](std::size_t a, std::size_t b, int shift) {
    std::uint64_t h = prefix[b] - prefix[a];
    for (int k = 0; k < shift; ++k) h *= kInverseP;
    return h;
  };
  std::vector<std::uint64_t> sums = {prefix[n]};
  for (std::size_t i = 0; drops >= 1 && i < n; ++i) {
    sums.push_back(prefix[i] + piece(i + 1, n, 1));
    for (std::size_t j = i + 1; drops >= 2 && j < n; ++j)
      sums.push_back(prefix[i] + piece(i + 1, j, 1) + piece(j + 1, n, 2));
  }
  return sums;
}

// The forms' hashes, each joined with a first character: close forms start
// alike, so a form is filed under its own first character and looked for
// under the name's first and second (for the first two swapped).
std::vector<std::uint64_t> filedUnder(const std::vector<std::uint64_t>& sums, char32_t first) {
  const std::uint64_t salt = (std::uint64_t{first} + 1) * 0xD6E8FEB86659FD93ULL;
  std::vector<std::uint64_t> hashes;
  hashes.reserve(sums.size());
  for (const std::uint64_t sum : sums) hashes.push_back(mixed(sum ^ salt));
  return hashes;
}

std::uint64_t compactHash(const std::u32string& compact) { return mixed(std::hash<std::u32string>{}(compact)); }

// The spellings filed under each hash (of a dropped form, or of a pair of
// letters): an open-addressing table over runs of a list sorted by hash, so
// that a table of any size takes two allocations.
class SpellingsByHash {
 public:
  void add(std::uint64_t hash, std::uint32_t spelling) { m_entries.emplace_back(hash, spelling); }

  void finish() {
    std::sort(m_entries.begin(), m_entries.end());
    std::size_t size = 16;
    while (size < 2 * m_entries.size()) size *= 2;
    m_slots.assign(size, Slot{});
    for (std::size_t i = 0; i < m_entries.size();) {
      std::size_t j = i;
      while (j < m_entries.size() && m_entries[j].first == m_entries[i].first) ++j;
      std::size_t at = m_entries[i].first & (size - 1);
      while (m_slots[at].end != 0) at = (at + 1) & (size - 1);
      m_slots[at] = {m_entries[i].first, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j)};
      i = j;
    }
  }

  // The spellings of every hash, appended to out. The slots of all hashes are
  // fetched from memory at once before any is read.
  void collect(const std::vector<std::uint64_t>& hashes, std::vector<std::uint32_t>& out) const {
    if (m_slots.empty()) return;
    for (const std::uint64_t hash : hashes) __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    for (const std::uint64_t hash : hashes) {
      if (const Slot* slot = find(hash)) {
        for (std::uint32_t k = slot->begin; k < slot->end; ++k) out.push_back(m_entries[k].second);
      }
    }
  }

  // How many spellings a hash has.
  std::size_t count(std::uint64_t hash) const {
    const Slot* slot = find(hash);
    return slot == nullptr ? 0 : slot->end - slot->begin;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t begin = 0;
    std::uint32_t end = 0;  // 0: an empty slot
  };
  const Slot* find(std::uint64_t hash) const {
    if (m_slots.empty()) return nullptr;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = hash & mask; m_slots[at].end != 0; at = (at + 1) & mask) {
      if (m_slots[at].hash == hash) return &m_slots[at];
    }
    return nullptr;
  }

  std::vector<std::pair<std::uint64_t, std::uint32_t>> m_entries;  // (hash, spelling)
  std::vector<Slot> m_slots;
};

}  // namespace

std::string compactPortName(std::string_view name) { return toUtf8(foldName(name).compact); }

std::vector<std::string> portNameWords(std::string_view name) {
  std::vector<std::string> words;
  for (const std::u32string& word : foldName(name).words) words.push_back(toUtf8(word));
  return words;
}

struct PortSuggester::Index {
  struct Spelling {
    std::u32string compact;
    std::vector<std::uint32_t> words;  // word ids, sorted, each once
    std::size_t wordCharacters = 0;    // in those words
    std::uint64_t letters = 0;
    std::size_t row = 0;
    std::size_t via = kOwnName;
  };
  // In table order, a row's own name before its aliases: a spelling's
  // position orders ties.
  std::vector<Spelling> spellings;
  SpellingsByHash ofCompact;  // by compactHash
  std::unordered_map<std::u32string, std::uint32_t> wordIds;
  std::vector<std::size_t> wordLength;                   // per word id
  std::vector<std::vector<std::uint32_t>> ofWord;        // per word id: spellings holding it
  std::vector<std::vector<std::uint32_t>> ofRarestWord;  // per word id: spellings whose rarest word it is
  SpellingsByHash ofToken;               // by mixed(pair token), for forms longer than kDroppingLength - 2
  std::vector<std::uint32_t> droppable;  // spellings of up to kDroppingLength characters
  // Their dropped forms: built when a name first needs them.
  mutable std::optional<SpellingsByHash> ofDropped;
  const SpellingsByHash& dropped() const;

  void add(const Folded& folded, std::size_t row, std::size_t via);
  void finish();

  void takeEqual(const std::u32string& compact, std::vector<std::uint32_t>& out) const;
  void takeSharingWords(const Folded& folded, std::size_t wanted, const std::unordered_set<std::size_t>& taken,
                        std::vector<std::uint32_t>& out) const;
  void takeClose(const std::u32string& compact, std::vector<std::uint32_t>& out) const;
  void takeByPairs(const std::u32string& compact, std::size_t most, std::vector<std::uint32_t>& candidates) const;
};

void PortSuggester::Index::add(const Folded& folded, std::size_t row, std::size_t via) {
  const auto id = static_cast<std::uint32_t>(spellings.size());
  Spelling& s = spellings.emplace_back();
  s.row = row;
  s.via = via;
  for (const std::u32string& word : folded.words) {
    const auto [it, added] = wordIds.try_emplace(word, static_cast<std::uint32_t>(ofWord.size()));
    if (added) {
      ofWord.emplace_back();
      wordLength.push_back(word.size());
    }
    s.words.push_back(it->second);
  }
  std::sort(s.words.begin(), s.words.end());
  s.words.erase(std::unique(s.words.begin(), s.words.end()), s.words.end());
  for (const std::uint32_t word : s.words) {
    ofWord[word].push_back(id);
    s.wordCharacters += wordLength[word];
  }
  s.letters = letterBits(folded.compact);
  const std::size_t length = folded.compact.size();
  if (length + 2 > kDroppingLength) {
    for (const std::uint64_t token : pairTokens(folded.compact)) ofToken.add(mixed(token), id);
  }
  if (length <= kDroppingLength) {
    droppable.push_back(id);
  }
  ofCompact.add(compactHash(folded.compact), id);
  s.compact = folded.compact;
}

void PortSuggester::Index::finish() {
  ofToken.finish();
  ofCompact.finish();
  ofRarestWord.resize(ofWord.size());
  for (std::size_t id = 0; id < spellings.size(); ++id) {
    const std::vector<std::uint32_t>& words = spellings[id].words;
    const auto rarest = std::min_element(words.begin(), words.end(), [&](std::uint32_t a, std::uint32_t b) {
      return ofWord[a].size() < ofWord[b].size();
    });
    ofRarestWord[*rarest].push_back(static_cast<std::uint32_t>(id));
  }
}

PortSuggester::PortSuggester(const std::vector<Value>& names, const std::vector<PortAlias>& aliases)
    : m_index(std::make_unique<Index>()) {
  Index& index = *m_index;
  std::vector<std::vector<std::size_t>> aliasesOf(names.size());
  for (std::size_t a = 0; a < aliases.size(); ++a) {
    if (aliases[a].row < names.size()) aliasesOf[aliases[a].row].push_back(a);
  }
  std::unordered_set<std::string_view> seen;  // lookup names of the rows above
  for (std::size_t p = 0; p < names.size(); ++p) {
    if (!names[p].isText() || !seen.insert(names[p].text()).second) continue;
    const Folded own = foldName(names[p].text());
    if (own.compact.empty()) continue;
    index.add(own, p, kOwnName);
    for (const std::size_t a : aliasesOf[p]) {
      const Folded alias = foldName(aliases[a].spelling);
      if (!alias.compact.empty()) index.add(alias, p, a);
    }
  }
  index.finish();
}

PortSuggester::~PortSuggester() = default;
PortSuggester::PortSuggester(PortSuggester&&) noexcept = default;
PortSuggester& PortSuggester::operator=(PortSuggester&&) noexcept = default;

// 1. The same compact form.
void PortSuggester::Index::takeEqual(const std::u32string& compact, std::vector<std::uint32_t>& out) const {
  std::vector<std::uint32_t> same;
  ofCompact.collect({compactHash(compact)}, same);
  for (const std::uint32_t id : same) {
    if (spellings[id].compact == compact) out.push_back(id);
  }
}

// 3. One's words all among the other's, the most shared first. The spellings
// holding all of the name's words share the most; they are the rarest word's
// spellings that hold the others, and only those of the first `wanted` rows
// not taken are needed. A
// spelling whose words are all among the name's holds its own rarest word, so
// it is found under one of the name's words.
void PortSuggester::Index::takeSharingWords(const Folded& folded, std::size_t wanted,
                                            const std::unordered_set<std::size_t>& taken,
                                            std::vector<std::uint32_t>& out) const {
  std::vector<std::uint32_t> known;
  std::size_t knownCharacters = 0;
  std::unordered_set<std::u32string> distinct(folded.words.begin(), folded.words.end());
  for (const std::u32string& word : distinct) {
    if (const auto id = wordIds.find(word); id != wordIds.end()) {
      known.push_back(id->second);
      knownCharacters += word.size();
    }
  }
  if (known.empty()) return;
  std::sort(known.begin(), known.end());
  const auto holds = [](const std::vector<std::uint32_t>& sorted, std::uint32_t word) {
    return std::binary_search(sorted.begin(), sorted.end(), word);
  };

  std::unordered_set<std::size_t> found;  // rows
  if (known.size() == distinct.size() && knownCharacters >= kSharedWordCharacters) {
    const std::uint32_t rarest = *std::min_element(known.begin(), known.end(), [&](std::uint32_t a, std::uint32_t b) {
      return ofWord[a].size() < ofWord[b].size();
    });
    for (const std::uint32_t id : ofWord[rarest]) {
      if (found.size() == wanted) break;
      const Spelling& s = spellings[id];
      if (std::all_of(known.begin(), known.end(), [&](std::uint32_t w) { return holds(s.words, w); })) {
        out.push_back(id);
        if (taken.count(s.row) == 0) found.insert(s.row);
      }
    }
  }
  std::vector<std::pair<std::size_t, std::uint32_t>> within;  // (shared words, spelling)
  for (const std::uint32_t word : known) {
    for (const std::uint32_t id : ofRarestWord[word]) {
      const Spelling& s = spellings[id];
      // An equal set of words is taken above.
      if (s.words.size() == distinct.size() || s.wordCharacters < kSharedWordCharacters) continue;
      if (std::all_of(s.words.begin(), s.words.end(), [&](std::uint32_t w) { return holds(known, w); })) {
        within.emplace_back(s.words.size(), id);
      }
    }
  }
  std::sort(within.begin(), within.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  for (const auto& [shared, id] : within) out.push_back(id);
}

const SpellingsByHash& PortSuggester::Index::dropped() const {
  if (!ofDropped) {
    ofDropped.emplace();
    for (const std::uint32_t id : droppable) {
      const std::u32string& compact = spellings[id].compact;
      for (const std::uint64_t hash : filedUnder(droppedSums(compact, mostDrops(compact.size())), compact[0])) {
        ofDropped->add(hash, id);
      }
    }
    ofDropped->finish();
  }
  return *ofDropped;
}

// The spellings holding one of the rarest (3 x most + 1) pairs of a form.
void PortSuggester::Index::takeByPairs(const std::u32string& compact, std::size_t most,
                                       std::vector<std::uint32_t>& candidates) const {
  const std::vector<std::uint64_t> tokens = pairTokens(compact);
  if (tokens.size() <= 3 * most) return;  // too short to be found so: the dropped forms serve it
  std::vector<std::pair<std::size_t, std::uint64_t>> bySize;
  for (const std::uint64_t token : tokens) bySize.emplace_back(ofToken.count(mixed(token)), mixed(token));
  std::sort(bySize.begin(), bySize.end());
  std::vector<std::uint64_t> rarest;
  for (std::size_t k = 0; k < 3 * most + 1; ++k) rarest.push_back(bySize[k].second);
  ofToken.collect(rarest, candidates);
}

// 2. Few edits apart. A short close spelling shares one of the name's forms
// with characters dropped; a long one shares at least (pairs - 3 x edits) of
// the name's pairs, so it holds one of the rarest (3 x edits + 1) of them.
void PortSuggester::Index::takeClose(const std::u32string& compact, std::vector<std::uint32_t>& out) const {
  const std::size_t length = compact.size();
  const std::size_t most = mostEdits(length);
  if (most == 0) return;
  std::vector<std::uint32_t> candidates;
  if (length <= kDroppingLength + most) {
    const std::vector<std::uint64_t> sums = droppedSums(compact, mostDrops(length));
    dropped().collect(filedUnder(sums, compact[0]), candidates);
    if (length > 1 && compact[1] != compact[0]) dropped().collect(filedUnder(sums, compact[1]), candidates);
  }
  if (length + most + 2 > kDroppingLength) takeByPairs(compact, most, candidates);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

  const std::uint64_t letters = letterBits(compact);
  std::vector<std::pair<std::size_t, std::uint32_t>> near;  // (distance, spelling)
  DistanceRows rows;
  for (const std::uint32_t id : candidates) {
    const Spelling& s = spellings[id];
    if (!lengthsClose(length, s.compact.size()) || !startAlike(compact, s.compact)) continue;
    const std::size_t bound = editBound(length, s.compact.size());
    if (static_cast<std::size_t>(std::popcount(letters & ~s.letters)) > bound ||
        static_cast<std::size_t>(std::popcount(s.letters & ~letters)) > bound) {
      continue;
    }
    const std::size_t distance = boundedDistance(compact, s.compact, bound, rows);
    if (distance <= bound) near.emplace_back(distance, id);
  }
  std::sort(near.begin(), near.end());
  for (const auto& [distance, id] : near) out.push_back(id);
}

std::vector<PortSuggester::Suggestion> PortSuggester::suggest(std::string_view name, std::size_t limit) const {
  const Index& index = *m_index;
  const Folded folded = foldName(name);
  std::vector<Suggestion> chosen;
  if (folded.compact.empty() || limit == 0) return chosen;
  std::unordered_set<std::size_t> rows;
  std::vector<std::uint32_t> ranked;
  const auto take = [&] {
    for (const std::uint32_t id : ranked) {
      const Index::Spelling& s = index.spellings[id];
      if (chosen.size() < limit && rows.insert(s.row).second) chosen.push_back({s.row, s.via});
    }
    ranked.clear();
    return chosen.size() == limit;
  };
  // A whole name a letter or two off ("Shanghai Yangshna") is nearer than a
  // name sharing one of its words ("Shanghai").
  index.takeEqual(folded.compact, ranked);
  if (take()) return chosen;
  index.takeClose(folded.compact, ranked);
  if (take()) return chosen;
  index.takeSharingWords(folded, limit - chosen.size(), rows, ranked);
  take();
  return chosen;
}

}  // namespace ratedesk
