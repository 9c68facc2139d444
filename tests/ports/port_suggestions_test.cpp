// The ranking of port-table rows for a name the table lacks.
#include <gtest/gtest.h>

#include <string>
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compactPortName(c.name), c.compact);
    EXPECT_EQ(portNameWords(c.name), c.words);
  }
}

// One table for every case; the rows' positions are those of the list.
const std::vector<Value>& table() {
  static const std::vector<Value> names = {
      Value::text("Port Name"),                 // a heading row is an entry like any other
      Value::text("BUSAN"),
      Value::text("HO CHI MINH CITY"),
      Value::text("KOBE"),
      Value::text("SHANGHAI"),
      Value::text("BUSAN"),                     // a repeated name: a lookup never reaches this row
      Value::text("PORT KELANG"),
      Value::text("PORT LOUIS"),
      Value::text("NINGBO"),
      Value::text("busan"),
      Value::number(7),                         // a number never matches a key
      Value::text(""),                          // folds to nothing
      Value::text("--"),                        // folds to nothing
      Value::text("XIAMEN"),
      Value::text("LAE"),
      Value::text("PUDONG"),
      Value::text("SHANGHAI PUDONG NEW AREA"),
      Value::text("KOBE-PORT"),
      Value::text("Bu San"),
      Value::text("BUSAN NEW PORT"),
      Value::text("S\xC3\x83O PAULO"),
      Value::text("QINGDAO"),
  };
  return names;
}

Names suggestedNames(const PortSuggester& suggester, const std::string& name) {
  Names out;
  for (const std::size_t row : suggester.suggest(name)) out.push_back(table()[row].text());
  return out;
}

TEST(PortSuggestions, RankedByClassThenTableOrder) {
  const PortSuggester suggester(table());
  struct Case {
    const char* what;
    std::string name;
    Names expected;
  };
  const Case cases[] = {
      {"equal after folding, in table order; the repeated row left out", "Busan ", {"BUSAN", "busan", "Bu San"}},
      {"full-width letters", "\xEF\xBC\xA2\xEF\xBC\xB5\xEF\xBC\xB3\xEF\xBC\xA1\xEF\xBC\xAE", {"BUSAN", "busan", "Bu San"}},
      {"punctuation inside", "B.U.S.A.N", {"BUSAN", "busan", "Bu San"}},
      {"Latin-1 letters fold too", "S\xC3\xA3o Paulo", {"S\xC3\x83O PAULO"}},
      {"all words among the row's", "Ho Chi Minh", {"HO CHI MINH CITY"}},
      {"all the row's words among the name's", "Kobe (direct)", {"KOBE"}},
      {"equal after folding before shared words", "Kobe Port", {"KOBE-PORT", "KOBE"}},
      {"the most shared words first, then table order", "Shanghai Pudong",
       {"SHANGHAI PUDONG NEW AREA", "SHANGHAI", "PUDONG"}},
      {"one common word is not enough; one edit in nine letters is", "Port Klang", {"PORT KELANG"}},
      {"two edits in eight letters", "Shanghia", {"SHANGHAI"}},
      {"one edit in seven letters", "Ningboo", {"NINGBO"}},
      {"two edits in six letters are too many", "Xiamne", {}},
      {"no edit allowed in three letters", "LAF", {}},
      {"nothing close", "ATLANTIS", {}},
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
  // Four rows qualify (three equal after folding, one sharing the word).
  EXPECT_EQ(suggester.suggest("busan", 4), (std::vector<std::size_t>{1, 9, 18, 19}));
  EXPECT_EQ(suggester.suggest("busan"), (std::vector<std::size_t>{1, 9, 18}));
  EXPECT_EQ(suggester.suggest("busan", 1), (std::vector<std::size_t>{1}));
  EXPECT_TRUE(suggester.suggest("busan", 0).empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(suggester.suggest("Port Klang"), (std::vector<std::size_t>{6}));
}

TEST(PortSuggestions, AnEmptyTableSuggestsNothing) {
  const PortSuggester suggester({});
  EXPECT_TRUE(suggester.suggest("BUSAN").empty());
}

// The banded distance against the plain one, on every pair of a set of short
// names: a row is suggested by distance exactly when the plain distance is
// within a quarter of the name.
std::size_t plainDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

TEST(PortSuggestions, DistanceClassAgreesWithThePlainEditDistance) {
  const Names words = {"abcdefgh", "abcdefg",  "bacdefgh", "abcdxfgh", "abcdefghij", "xbcdefgy", "abcd",
                       "abcdefghijkl", "hgfedcba", "aabbccdd", "abcdefhg", "bcdefgha", "abcefgh", "abxyefgh"};
  for (const std::string& row : words) {
    const PortSuggester suggester({Value::text(row)});
    for (const std::string& name : words) {
      if (name == row) continue;
      const bool close = plainDistance(name, row) <= name.size() / 4;
      EXPECT_EQ(suggester.suggest(name).size(), close ? 1U : 0U) << name << " against " << row;
    }
  }
}

}  // namespace
}  // namespace ratedesk
