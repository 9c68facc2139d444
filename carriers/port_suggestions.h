// Suggestions from the port table for a port name it lacks: which rows a
// clerk most likely meant by "Busan " (BUSAN), "Ho Chi Minh" (HO CHI MINH
// CITY) or "ＢＵＳＡＮ" in full-width letters.
//
// Names are compared in a folded form:
//   - full-width forms U+FF01 to U+FF5E become their ASCII characters, the
//     ideographic space U+3000 a space (Unicode compatibility folding of the
//     forms East Asian sheets use; no other compatibility mapping is made);
//   - upper-case letters become lower case: A to Z, and the Latin-1 letters
//     U+00C0 to U+00DE (not the multiplication sign);
//   - a word is a run of letters and digits: ASCII letters and digits, and
//     every character from U+00C0 on except the multiplication and division
//     signs, general punctuation and spaces (U+2000 to U+2BFF), CJK symbols
//     and punctuation (U+3000 to U+303F), CJK compatibility and small forms
//     (U+FE30 to U+FE6F), half-width punctuation (U+FF5F to U+FF65) and
//     U+FEFF; everything else (spaces, punctuation, symbols) only separates
//     words;
//   - the compact form is the words run together ("Ho-Chi Minh" is "hochiminh").
// Bytes that are not UTF-8 count as characters of their own.
//
// Ranking, best first (a row is placed in its best class only):
//   1. the compact forms are equal;
//   2. the words of one name are all among the words of the other: the rows
//      sharing the most words first;
//   3. the compact forms are at most a quarter of the missed name's compact
//      length apart in edit distance (insertions, deletions, substitutions of
//      characters): the smallest distance first.
// Ties go in table order. A row is never suggested when its lookup name is
// not a text, folds to no word, or repeats the lookup name of a row above it
// (a lookup would never reach it). No class fits: no suggestion.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/value.h"

namespace ratedesk {

// The compact form of a name as UTF-8: "  Ｈo-Chi Minh " gives "hochiminh".
std::string compactPortName(std::string_view name);

// The words of a name, folded, in order: "Ho-Chi Minh" gives ho, chi, minh.
std::vector<std::string> portNameWords(std::string_view name);

// The port table's lookup names, folded and indexed once; then any number of
// names are answered in time bounded by the rows sharing their words and the
// rows of nearly their compact length.
class PortSuggester {
 public:
  // names: the table's lookup names in table order.
  explicit PortSuggester(const std::vector<Value>& names);

  // Up to limit rows (positions in the name list, from 0) for a missed name,
  // best first; none when nothing is close.
  std::vector<std::size_t> suggest(std::string_view name, std::size_t limit = 3) const;

  ~PortSuggester();
  PortSuggester(PortSuggester&&) noexcept;
  PortSuggester& operator=(PortSuggester&&) noexcept;

 private:
  struct Index;
  std::unique_ptr<Index> m_index;
};

}  // namespace ratedesk
