// HSUD location texts: their names, and the codes (or the whole text) that
// the port table gives them, through both the plain lists and the table.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/hsud.h"
#include "carriers/port_table.h"
#include "sheets/errors.h"
#include "sheets/value.h"

namespace ratedesk {
namespace {

Value text(std::string_view s) { return Value::text(std::string(s)); }

struct Table {
  std::vector<Value> codes;
  std::vector<Value> names;
};

// Busan and Kobe, as the table gives them with HSUD names.
Table busanKobe() { return {{text("K1"), text("K2")}, {text("Busan"), text("Kobe")}}; }

// The result through the lists and through the table, which must agree.
LocationResult mapped(const Table& t, std::string_view location) {
  const LocationResult viaLists = destinationMap(t.codes, t.names, location);
  EXPECT_EQ(destinationMap(PortTable(t.codes, t.names), location), viaLists) << location;
  return viaLists;
}

std::vector<std::string> entryTexts(const LocationResult& r) {
  std::vector<std::string> out;
  for (const Value& v : r.entries) out.push_back(cellText(v));
  return out;
}

struct Case {
  std::string location;
  std::vector<std::string> names;
  std::vector<std::string> entries;
  bool mismatch;
};

TEST(HsudLocation, NamesAndEntriesOfTheDeskTable) {
  const std::vector<Case> cases = {
      {"", {}, {}, false},
      {"Busan", {}, {}, false},  // the name after the last "," needs a "("
      {"Busan,", {"Busan"}, {"K1"}, false},
      {"Busan, Kobe", {"Busan"}, {"K1"}, false},
      {"Busan, Kobe(", {"Busan", "Kobe"}, {"K1", "K2"}, false},
      {"Busan, Kobe (via Atlantis), Atlantis(", {"Busan", "Kobe"}, {"K1", "K2"}, false},
      {"North Asia: Busan, Kobe(", {"Busan", "Kobe"}, {"K1", "K2"}, false},
      {"Busan, Atlantis, Kobe(", {"Busan", "Atlantis", "Kobe"}, {"K1", "Busan, Atlantis, Kobe("}, true},
      {"busan(", {"busan"}, {"busan("}, true},
      {"Busan,,Kobe(", {"Busan", "", "Kobe"}, {"K1", "Busan,,Kobe("}, true},
      {"(", {""}, {"("}, true},
      // A line break after a comma, and white space of every kind, trims away.
      {"Busan,\nKobe(", {"Busan", "Kobe"}, {"K1", "K2"}, false},
      {"\u00A0Busan\t,\r\n\u3000Kobe\u202F(", {"Busan", "Kobe"}, {"K1", "K2"}, false},
      // ":" drops only what was gathered since the last ","; names before it stay.
      {"Busan, Asia: Kobe(", {"Busan", "Kobe"}, {"K1", "K2"}, false},
      {"Busan, Kobe:(", {"Busan", ""}, {"K1", "Busan, Kobe:("}, true},
      // Full-width forms are ordinary characters; a zero-width space is no space.
      {"Busan\uFF0CKobe(", {"Busan\uFF0CKobe"}, {"Busan\uFF0CKobe("}, true},
      {"Asia\uFF1ABusan\uFF08Kobe(", {"Asia\uFF1ABusan\uFF08Kobe"}, {"Asia\uFF1ABusan\uFF08Kobe("}, true},
      {"\u200BBusan(", {"\u200BBusan"}, {"\u200BBusan("}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    const std::vector<std::string_view> names = locationNames(c.location);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.names);
    const LocationResult r = mapped(busanKobe(), c.location);
    EXPECT_EQ(entryTexts(r), c.entries);
    EXPECT_EQ(r.mismatch, c.mismatch);
  }
}

TEST(HsudLocation, LookupTakesTheUpperRowExactlyAndCodesAsRead) {
  const Table t = {{text("CODE"), Value::number(4101.0), text("UPPER"), text("LOWER"), Value(), text("OSA")},
                   {text("Port"), text("Sydney"), text("Kobe"), text("Kobe"), text(""), text("Osaka ")}};
  // The code is written as read: a number stays a number, an empty cell empty.
  const LocationResult sydney = mapped(t, "Sydney, Kobe(");
  ASSERT_EQ(sydney.entries.size(), 2u);
  EXPECT_EQ(sydney.entries[0].kind(), CellKind::Number);
  EXPECT_EQ(sydney.entries[0].number(), 4101.0);
  EXPECT_EQ(cellText(sydney.entries[1]), "UPPER");
  // A heading row is an entry like any other.
  EXPECT_EQ(entryTexts(mapped(t, "Port(")), std::vector<std::string>{"CODE"});
  // An empty name finds the row with an empty name, whose code is empty.
  const LocationResult empty = mapped(t, " (");
  ASSERT_EQ(empty.entries.size(), 1u);
  EXPECT_FALSE(empty.mismatch);
  EXPECT_TRUE(empty.entries[0].isEmpty());
  // A name ending in a space is never found by a trimmed name.
  EXPECT_TRUE(mapped(t, "Osaka (").mismatch);
}

TEST(HsudLocation, NumbersInTheNameListNeverMatch) {
  const Table t = {{text("N1"), text("T1")}, {Value::number(5.0), text("5.0")}};
  EXPECT_EQ(entryTexts(mapped(t, "5(")), std::vector<std::string>{"5("});
  EXPECT_EQ(entryTexts(mapped(t, "5.0(")), std::vector<std::string>{"T1"});
}

TEST(HsudLocation, ListsOfDifferentLengthsAreRefused) {
  EXPECT_THROW(destinationMap({text("K1")}, {}, "Busan("), SheetError);
}

}  // namespace
}  // namespace ratedesk
