// Suggestions from the port table for a port name it lacks: which rows a
// clerk most likely meant by "Busan " (BUSAN), "Ho Chi Minh" (HO CHI MINH
// CITY), "Koeb" (KOBE), "ＢＵＳＡＮ" in full-width letters, or "SAIGON" when an
// alias names HO CHI MINH CITY for it.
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
// A row is spelt by its lookup name and by every alias that names it; it is
// ranked by its best spelling, in the best class that spelling reaches:
//   1. the compact forms are equal;
//   2. the compact forms are close: at most 1 edit apart when the longer has
//      4 to 8 characters, 2 from 9 on (none when either has under 4), an
//      edit being a character inserted, dropped or replaced, or two
//      neighbouring characters swapped; and they start alike (the same first
//      character, or the first two swapped): the fewest edits first;
//   3. the words of one are all among the words of the other, and the words
//      they share hold at least 4 characters: the most shared words first.
// So a whole name a letter off ("Shanghai Yangshna" for SHANGHAI YANGSHAN)
// comes before a name sharing a word of it (SHANGHAI).
// Anything less alike is no suggestion. Ties go in table order, a row's own
// name before its aliases. A row is never suggested when its lookup name is
// not a text, folds to no word, or repeats the lookup name of a row above it
// (a lookup would never reach it).
//
// Cost: the table and its aliases are indexed once (by word, by each row's
// rarest word, by the forms left when one or two characters are dropped, and
// for long names by pairs of neighbouring characters); a name is answered
// from the rows sharing its rarest words, its dropped forms or its rarest
// pairs, never by a walk of the whole table.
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

// Another spelling of a table row, for suggestions only.
struct PortAlias {
  std::string spelling;  // the name a sheet uses: "SAIGON"
  std::size_t row = 0;   // the row it stands for: a position in the name list, from 0
};

class PortSuggester {
 public:
  // names: the table's lookup names in table order; aliases naming a row that
  // is never suggested are left out.
  explicit PortSuggester(const std::vector<Value>& names, const std::vector<PortAlias>& aliases = {});

  static constexpr std::size_t kOwnName = static_cast<std::size_t>(-1);
  struct Suggestion {
    std::size_t row = 0;         // a position in the name list, from 0
    std::size_t via = kOwnName;  // the alias (position in the alias list) that reached it
    bool operator==(const Suggestion&) const = default;
  };

  // Up to limit rows for a missed name, best first; none when nothing is close.
  std::vector<Suggestion> suggest(std::string_view name, std::size_t limit = 3) const;

  ~PortSuggester();
  PortSuggester(PortSuggester&&) noexcept;
  PortSuggester& operator=(PortSuggester&&) noexcept;

 private:
  struct Index;
  std::unique_ptr<Index> m_index;
};

}  // namespace ratedesk
