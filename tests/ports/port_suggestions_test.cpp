// The ranking of port-table rows for a name the table lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "carriers/port_suggestions.h"
#include "sheets/value.h"

namespace ratedesk {
namespace {

using Names = std::vector<std::string>;

TEST(PortNameFolding, CaseWidthSpacesAndPunctuation) {
  struct Case {
    const char* name;
    const char* compact;
    Names words;
  };
  // clang-format off
  const Case cases[] = {
      {"Busan ", "busan", {"busan"}},
      {"\xEF\xBC\xA2\xEF\xBC\xB5\xEF\xBC\xB3\xEF\xBD\x81\xEF\xBD\x8E", "busan", {"busan"}},  // ＢＵＳａｎ
      {"HO\xE3\x80\x80" "CHI\xE3\x80\x80MINH", "hochiminh", {"ho", "chi", "minh"}},           // ideographic spaces
      {"Ho-Chi Minh (City)", "hochiminhcity", {"ho", "chi", "minh", "city"}},
      {"S\xC3\x83O PAULO", "s\xC3\xA3opaulo", {"s\xC3\xA3o", "paulo"}},                       // SÃO: Latin-1 folds
      {"Osaka\xEF\xBC\x88Nanko\xEF\xBC\x89", "osakananko", {"osaka", "nanko"}},               // full-width ( )
      {"Tokyo\xE3\x80\x81Oi", "tokyooi", {"tokyo", "oi"}},                                    // ideographic comma
      {"Port\xC2\xA0Louis\xE2\x80\x94" "2", "portlouis2", {"port", "louis", "2"}},            // no-break space, dash
      {"\xC3\x97", "", {}},                                                                   // multiplication sign
      {" - / . ", "", {}},
      {"", "", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compactPortName(c.name), c.compact);
    EXPECT_EQ(portNameWords(c.name), c.words);
  }
}
// One table for every case; the rows' positions are those of the list.
const std::vector<Value>& table() {
  static const std::vector<Value> names = {
      Value::text("Port Name"),  // a heading row is an entry like any other
      Value::text("BUSAN"),
      Value::text("HO CHI MINH CITY"),
      Value::text("KOBE"),
      Value::text("SHANGHAI"),
      Value::text("BUSAN"),  // a repeated name: a lookup never reaches this row
      Value::text("PORT KELANG"),
      Value::text("PORT LOUIS"),
      Value::text("NINGBO"),
      Value::text("busan"),
      Value::number(7),   // a number never matches a key
      Value::text(""),    // folds to nothing
      Value::text("--"),  // folds to nothing
      Value::text("XIAMEN"),
      Value::text("LAE"),
      Value::text("PUDONG"),
      Value::text("SHANGHAI PUDONG NEW AREA"),
      Value::text("KOBE-PORT"),
      Value::text("Bu San"),
      Value::text("BUSAN NEW PORT"),
      Value::text("S\xC3\x83O PAULO"),
      Value::text("QINGDAO"),
      Value::text("CHENNAI"),
      Value::text("PIRAEUS"),
      Value::text("TOKYO"),
      Value::text("EDEN"),
      Value::text("SHANGHAI YANGSHAN"),
      Value::text("MOJI"),
  };
  return names;
}

// Names sheets use for rows that spell them otherwise.
const std::vector<PortAlias>& aliases() {
  static const std::vector<PortAlias> list = {
      {"SAIGON", 2},    {"MADRAS", 22},
      {"PUSAN", 1},     {"BOMBAY", 5},  // a repeated row is never suggested, nor its aliases
      {"KOBE CITY", 3},
  };
  return list;
}

// A row's name, and the alias that reached it: "HO CHI MINH CITY < SAIGON".
Names suggestedNames(const PortSuggester& suggester, const std::string& name) {
  Names out;
  for (const PortSuggester::Suggestion& s : suggester.suggest(name)) {
    std::string shown = table()[s.row].text();
    if (s.via != PortSuggester::kOwnName) shown += " < " + aliases()[s.via].spelling;
    out.push_back(shown);
  }
  return out;
}

TEST(PortSuggestions, RankedByClassThenTableOrder) {
  const PortSuggester suggester(table(), aliases());
  struct Case {
    const char* what;
    std::string name;
    Names expected;
  };
  const Case cases[] = {
      {"equal after folding, in table order; the repeated row left out", "Busan ", {"BUSAN", "busan", "Bu San"}},
      {"full-width letters",
       "\xEF\xBC\xA2\xEF\xBC\xB5\xEF\xBC\xB3\xEF\xBC\xA1\xEF\xBC\xAE",
       {"BUSAN", "busan", "Bu San"}},
      {"punctuation inside", "B.U.S.A.N", {"BUSAN", "busan", "Bu San"}},
      {"Latin-1 letters fold too", "S\xC3\xA3o Paulo", {"S\xC3\x83O PAULO"}},
      {"all words among the row's", "Ho Chi Minh", {"HO CHI MINH CITY"}},
      {"all the row's words among the name's", "Kobe (direct)", {"KOBE"}},
      {"equal after folding before shared words", "Kobe Port", {"KOBE-PORT", "KOBE"}},
      {"the most shared words first, then table order",
       "Shanghai Pudong",
       {"SHANGHAI PUDONG NEW AREA", "SHANGHAI", "PUDONG"}},
      {"one common word is not enough; one edit in ten letters is", "Port Klang", {"PORT KELANG"}},
      {"one edit in seven letters", "Ningboo", {"NINGBO"}},
      // Neighbours swapped: one edit, even in the shortest names.
      {"swapped in four letters", "Koeb", {"KOBE"}},
      {"swapped in five letters", "Busna", {"BUSAN", "busan", "Bu San"}},
      {"swapped in six letters", "Xiamne", {"XIAMEN"}},
      {"swapped in seven letters", "Pireaus", {"PIRAEUS"}},
      {"swapped at the end", "Tokoy", {"TOKYO"}},
      {"the first two swapped", "Otkyo", {"TOKYO"}},
      {"two swaps in eight letters are too many", "Shagnhia", {}},
      {"a swap and a letter added in nine letters are not", "Shagnhaii", {"SHANGHAI"}},
      // A whole name a letter off before a name that shares a word of it.
      {"a swap in a name of two words", "Shanghai Yangshna", {"SHANGHAI YANGSHAN", "SHANGHAI"}},
      {"a letter dropped in a name of two words", "Shanghai Yangsan", {"SHANGHAI YANGSHAN", "SHANGHAI"}},
      {"a swap across the words", "Kobe Prot", {"KOBE-PORT", "KOBE"}},
      // Aliases: other spellings of a row, ranked as its name is.
      {"an alias equal after folding", "Sai-Gon", {"HO CHI MINH CITY < SAIGON"}},
      {"an alias misspelt", "Madars", {"CHENNAI < MADRAS"}},
      {"an alias beside the row's own likeness", "Pusan", {"BUSAN < PUSAN"}},
      {"a row once, by its best spelling", "Kobe City", {"KOBE < KOBE CITY"}},
      {"an alias of a repeated row is never used", "Bombay", {}},
      // Unrelated names get nothing.
      {"nothing close", "ATLANTIS", {}},
      {"one edit, but another first letter", "Aden", {}},
      {"a shared word of three letters means nothing", "San", {}},
      {"three letters allow no edit", "LAF", {}},
      {"nor do three letters against four", "Kob", {}},
      {"nor three against four the other way", "Moj", {}},
      {"three letters equal after folding", "Lae ", {"LAE"}},
      {"two edits in six letters", "Xiemon", {}},
      {"no words at all", "()", {}},
      {"the empty name", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(suggestedNames(suggester, c.name), c.expected) << c.name;
  }
}

TEST(PortSuggestions, AtMostTheLimitAndTheSameEveryTime) {
  const PortSuggester suggester(table());
  using S = PortSuggester::Suggestion;
  // Four rows qualify (three equal after folding, one sharing the word).
  EXPECT_EQ(suggester.suggest("busan", 4), (std::vector<S>{{1}, {9}, {18}, {19}}));
  EXPECT_EQ(suggester.suggest("busan"), (std::vector<S>{{1}, {9}, {18}}));
  EXPECT_EQ(suggester.suggest("busan", 1), (std::vector<S>{{1}}));
  EXPECT_TRUE(suggester.suggest("busan", 0).empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(suggester.suggest("Port Klang"), (std::vector<S>{{6}}));
}

TEST(PortSuggestions, AnEmptyTableSuggestsNothing) {
  const PortSuggester suggester({});
  EXPECT_TRUE(suggester.suggest("BUSAN").empty());
}

// ---- the index against a walk of every row -------------------------------------

// The distance with swaps of neighbours, every cell filled.
std::size_t plainDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::size_t allowedEdits(std::size_t a, std::size_t b) {
  if (std::min(a, b) < 4) return 0;
  return std::max(a, b) <= 8 ? 1 : 2;
}

bool startAlike(const std::string& a, const std::string& b) {
  return a[0] == b[0] || (a.size() > 1 && b.size() > 1 && a[0] == b[1] && a[1] == b[0]);
}

TEST(PortSuggestions, CloseExactlyWhenThePlainDistanceIsWithinTheBound) {
  const Names words = {"abcdefgh",
                       "abcdefg",
                       "bacdefgh",
                       "abcdxfgh",
                       "abcdefghij",
                       "xbcdefgy",
                       "abcd",
                       "abdc",
                       "bacd",
                       "abcdefghijkl",
                       "hgfedcba",
                       "aabbccdd",
                       "abcdefhg",
                       "bcdefgha",
                       "abcefgh",
                       "abxyefgh",
                       "acbdefhgij",
                       "abcdefghijklmnop",
                       "abdcefghijklmnpo",
                       "bacdefghijklmnopq",
                       "abc",
                       "acb",
                       "abcdefghijklmnopqrstuvwxyz",
                       "abcdefghijklmnopqrstuvwxzy",
                       "bacdefghijklmnopqrstuvwxy",
                       "abcdefghijklmnopqrstuvwx",
                       "abcdefghijklnmopqrstuvwxzy"};
  for (const std::string& row : words) {
    const PortSuggester suggester({Value::text(row)});
    for (const std::string& name : words) {
      if (name == row) continue;
      const bool close = startAlike(name, row) && plainDistance(name, row) <= allowedEdits(name.size(), row.size());
      EXPECT_EQ(suggester.suggest(name).size(), close ? 1U : 0U) << name << " against " << row;
    }
  }
}

// Generated look-alike names against a generated table: the index gives what
// ranking every row by the rules gives (for one-word names, where the word
// class is the equal class).
TEST(PortSuggestions, TheIndexMissesNoCloseRow) {
  const Names syllables = {"ka", "ro", "li", "na", "ba", "te", "mu", "so"};
  std::vector<Value> names;
  Names compact;
  for (std::size_t n = 0; n < 300; ++n) {
    std::string name;
    for (std::size_t k = n, s = 0; s < 2 + n % 4; ++s, k = k / 8 + n) name += syllables[k % 8];
    if (n % 10 == 0) name += name + name + syllables[n % 8];  // long names are found another way
    names.push_back(Value::text(name));
    compact.push_back(name);
  }
  const PortSuggester suggester(names);
  std::size_t suggested = 0;
  for (std::size_t n = 0; n < 300; ++n) {
    std::string name = compact[(n * 37) % 300];
    const std::size_t at = n % name.size();
    if (n % 3 == 0 && at + 1 < name.size()) std::swap(name[at], name[at + 1]);
    if (n % 3 == 1) name[at] = 'x';
    if (n % 3 == 2) name.insert(at, "e");
    if (n % 5 == 0) name += "ka";
    std::vector<std::pair<std::size_t, std::size_t>> expected;  // (distance, row); the first of equal names only
    Names seen;
    for (std::size_t row = 0; row < compact.size(); ++row) {
      const std::string& other = compact[row];
      if (std::find(seen.begin(), seen.end(), other) != seen.end()) continue;
      seen.push_back(other);
      const std::size_t distance = plainDistance(name, other);
      if (distance == 0 || (startAlike(name, other) && distance <= allowedEdits(name.size(), other.size()))) {
        expected.emplace_back(distance, row);
      }
    }
    std::sort(expected.begin(), expected.end());
    if (expected.size() > 3) expected.resize(3);
    std::vector<std::size_t> expectedRows;
    for (const auto& [distance, row] : expected) expectedRows.push_back(row);
    std::vector<std::size_t> rows;
    for (const PortSuggester::Suggestion& s : suggester.suggest(name)) rows.push_back(s.row);
    EXPECT_EQ(rows, expectedRows) << name;
    suggested += rows.size();
  }
  EXPECT_GT(suggested, 200u);  // the names are close enough to be found
}

}  // namespace
}  // namespace ratedesk
