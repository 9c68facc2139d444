#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "carriers/oocl_parsing.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Codes as the golden text form prints them, "CNSHA" or 12345.
std::optional<std::vector<std::string>> described(const std::optional<std::vector<Value>>& codes) {
  if (!codes) return std::nullopt;
  std::vector<std::string> out;
  for (const Value& code : *codes) out.push_back(code.isText() ? code.text() : test::describe(code));
  return out;
}

PortTable portTable(bool withEmptyName) {
  std::vector<Value> codes = {Value::text("CNSHA"), Value::text("CNNGB"), Value::text("CNXMN"), Value::text("HKHKG"),
                              Value::text("TWKHH"), Value::text("PTUND"), Value::number(12345), Value::text("XXDUP"),
                              Value::text("XXLOW"), Value::text("XXNUM")};
  std::vector<Value> names = {
      Value::text("SHANGHAI"),      Value::text("NINGBO"),   Value::text("XIAMEN"),      Value::text("HONG KONG"),
      Value::text("KAOHSIUNG, TW"), Value::text("PORT_[A]"), Value::text("NUMBER PORT"), Value::text("SHANGHAI"),
      Value::text("xiamen"),        Value::number(7)};
  if (withEmptyName) {
    codes.push_back(Value::text("EMPTY"));
    names.emplace_back();
  }
  return PortTable(std::move(codes), std::move(names));
}

using Codes = std::optional<std::vector<std::string>>;
const Codes kFails = std::nullopt;
const Codes kNoCodes = std::vector<std::string>{};

struct OriginsCase {
  std::string text;
  Codes codes;           // with a table that has no empty port name
  Codes codesWithEmpty;  // with a table that has a row whose column E is empty
};

TEST(Origins, TableOfTexts) {
  const Codes sha = Codes({"CNSHA"});
  const std::vector<OriginsCase> cases = {
      // nothing to look up
      {"", kNoCodes, kNoCodes},
      {" ", kNoCodes, kNoCodes},
      {" \xC3\xA9\xC2\xA0", kNoCodes, kNoCodes},  // one space, then only ignored characters
      // two spaces finish a name that is empty after trimming
      {"  ", kFails, Codes({"EMPTY"})},
      // single names, looked up upper-cased and trimmed of spaces
      {"Shanghai", sha, sha},
      {"sHaNgHaI", sha, sha},
      {"   Shanghai   ", sha, sha},
      {"Hong Kong", Codes({"HKHKG"}), Codes({"HKHKG"})},
      {"Kaohsiung, TW", Codes({"TWKHH"}), Codes({"TWKHH"})},
      {"Kaohsiung,TW", kFails, kFails},
      {"Port_[a]", Codes({"PTUND"}), Codes({"PTUND"})},  // [ \ ] ^ _ ` build names
      {"Number Port", Codes({"number 12345.0"}), Codes({"number 12345.0"})},
      {"xiamen", Codes({"CNXMN"}), Codes({"CNXMN"})},  // the lower-case row is never found
      // separators, spaces around them trimmed off
      {"Shanghai/Ningbo", Codes({"CNSHA", "CNNGB"}), Codes({"CNSHA", "CNNGB"})},
      {"Shanghai / Ningbo ; Xiamen", Codes({"CNSHA", "CNNGB", "CNXMN"}), Codes({"CNSHA", "CNNGB", "CNXMN"})},
      {"Ningbo;Shanghai", Codes({"CNNGB", "CNSHA"}), Codes({"CNNGB", "CNSHA"})},
      // a separator last, or two in a row, look up the empty name
      {"Shanghai/", kFails, Codes({"CNSHA", "EMPTY"})},
      {"Shanghai;", kFails, Codes({"CNSHA", "EMPTY"})},
      {"Shanghai//Ningbo", kFails, Codes({"CNSHA", "EMPTY", "CNNGB"})},
      {"Shanghai/ ", sha, sha},                                  // the name of one space is not finished
      {"Shanghai/ \xC3\xA9", sha, sha},                          // ... nor when an ignored character follows
      {"Shanghai/\xC3\xA9", kFails, Codes({"CNSHA", "EMPTY"})},  // an ignored last character finishes ""
      // stop characters end the scan right after the name before them
      {"Shanghai (CY) / Ningbo", sha, sha},
      {"Shanghai(via Ningbo)", sha, sha},
      {"Shanghai1", sha, sha},
      {"Shanghai-Ningbo", sha, sha},
      {"Shanghai.Ningbo", sha, sha},
      {"Shanghai)Ningbo", sha, sha},
      {"Shanghai\tNingbo", sha, sha},
      {"Shanghai:Atlantis", sha, sha},
      {"Shanghai/Ningbo 2", Codes({"CNSHA", "CNNGB"}), Codes({"CNSHA", "CNNGB"})},
      {"(Shanghai)", kFails, Codes({"EMPTY"})},
      {"1 Shanghai", kFails, Codes({"EMPTY"})},
      {" (Shanghai)", kFails, Codes({"EMPTY"})},  // a stop finishes even the single space
      // characters above "z" vanish from the name
      {"Shang\xC3\xA9hai", sha, sha},
      {"Xiamen\xC2\xA0", Codes({"CNXMN"}), Codes({"CNXMN"})},
      {"Ningbo\xEF\xBC\x88"
       "CY\xEF\xBC\x89",
       kFails, kFails},  // full-width parentheses do not stop: "NINGBOCY"
      {"{Ning|bo}~\x7F", Codes({"CNNGB"}), Codes({"CNNGB"})},
      {"Ningbo\xFF", Codes({"CNNGB"}), Codes({"CNNGB"})},  // a stray byte is skipped too
      // one miss fails the whole call
      {"Atlantis", kFails, kFails},
      {"Shanghai/Atlantis", kFails, kFails},
      {"Atlantis/Shanghai", kFails, kFails},
      {"7", kFails, Codes({"EMPTY"})},  // a digit: the empty name; a number name never matches
  };
  const PortTable plain = portTable(false);
  const PortTable withEmpty = portTable(true);
  for (const OriginsCase& c : cases) {
    EXPECT_EQ(described(origins(Value::text(c.text), plain)), c.codes) << "origin text \"" << c.text << "\"";
    EXPECT_EQ(described(origins(Value::text(c.text), withEmpty)), c.codesWithEmpty)
        << "origin text \"" << c.text << "\", with an empty port name";
  }
}

TEST(Origins, NumbersFailAndTheEmptyCellIsTheEmptyText) {
  const PortTable withEmpty = portTable(true);
  EXPECT_EQ(origins(Value::number(7), withEmpty), std::nullopt);
  EXPECT_EQ(origins(Value::number(0), withEmpty), std::nullopt);
  EXPECT_EQ(origins(Value::boolean(true), withEmpty), std::nullopt);
  EXPECT_EQ(described(origins(Value(), withEmpty)), kNoCodes);
}

TEST(Origins, EmptyTableMissesEveryName) {
  const PortTable empty;
  EXPECT_EQ(described(origins(Value::text(" "), empty)), kNoCodes);
  EXPECT_EQ(origins(Value::text("Shanghai"), empty), std::nullopt);
}

struct DestinationsCase {
  std::string text;
  Codes codes;
};

TEST(Destinations, TableOfTexts) {
  const Codes nz5 = Codes({"NZAKL", "NZLYT", "NZNPR", "NZWLG", "NZTRG"});
  const Codes nz4 = Codes({"NZAKL", "NZLYT", "NZNPR", "NZTRG"});
  const std::vector<DestinationsCase> cases = {
      // every key of the table
      {"Akl, Lyt, Npr & Trg\xEF\xBC\x88"
       "CNS\xEF\xBC\x89",
       nz5},
      {"Bne, Syd & Melb", Codes({"AUEC"})},
      {"Adl & Fre", Codes({"AUADL", "AUFRE"})},
      {"Bne, Syd, Melb, Adl & Fre", Codes({"AU"})},
      {"Akl, Lyt, Npr & Trg(CNS)", nz5},
      {"Wel", Codes({"NZWLG"})},
      {"Akl, Lyt, Npr, Wel & Trg", nz4},  // names Wel, gives no NZWLG
      {"Bne, Syd, Melb, Ade & Fre", Codes({"AU"})},
      {"Akl, Lyt, Npr & Trg", nz4},
      {"Akl, Lyt, Npr & Trg\xEF\xBC\x88"
       "NZS\xEF\xBC\x89",
       nz4},
      {"Adl", Codes({"AUADL"})},
      {"Fre", Codes({"AUFRE"})},
      {" Fre", Codes({"AUFRE"})},
      {"Adl ", Codes({"AUADL"})},
      // spacing, case and parenthesis variants are no keys
      {"Adl  ", kFails},
      {" Adl", kFails},
      {"Fre ", kFails},
      {"adl", kFails},
      {"ADL", kFails},
      {"Wel ", kFails},
      {"Akl, Lyt, Npr & Trg(NZS)", kFails},
      {"Akl, Lyt, Npr & Trg (CNS)", kFails},
      {"Akl, Lyt, Npr & Trg \xEF\xBC\x88"
       "CNS\xEF\xBC\x89",
       kFails},
      {"Akl, Lyt, Npr & Trg(CNS\xEF\xBC\x89", kFails},
      {"Bne,Syd & Melb", kFails},
      {"", kFails},
  };
  for (const DestinationsCase& c : cases) {
    const auto codes = destinations(Value::text(c.text));
    EXPECT_EQ(codes, c.codes) << "destination text \"" << c.text << "\"";
  }
}

TEST(Destinations, NumbersFailAndTheListIsTheCallersOwn) {
  EXPECT_EQ(destinations(Value::number(5)), std::nullopt);
  EXPECT_EQ(destinations(Value()), std::nullopt);
  auto codes = destinations(Value::text("Adl & Fre"));
  ASSERT_TRUE(codes);
  codes->clear();
  EXPECT_EQ(destinations(Value::text("Adl & Fre")), Codes({"AUADL", "AUFRE"}));
}

struct DateCase {
  std::string text;
  ValidityPair pair;
};

TEST(Date, TableOfValidityTexts) {
  const auto fallback = [](const std::string& text) { return ValidityPair{text, std::nullopt}; };
  const std::vector<DateCase> cases = {
      {"1/3/24 - 31/03/24", {"01-03-2024", "31-03-2024"}},
      {"01/03/24-31/03/24", {"01-03-2024", "31-03-2024"}},
      {" \t1/3/24 -\n31/3/24\r\n", {"01-03-2024", "31-03-2024"}},
      {"31/12/68 - 01/01/69", {"31-12-2068", "01-01-1969"}},
      {"01/01/00 - 31/12/99", {"01-01-2000", "31-12-1999"}},
      {"29/02/24 - 29/02/00", {"29-02-2024", "29-02-2000"}},
      {"01/03/24 - 31/03/24 - until further notice", {"01-03-2024", "31-03-2024"}},
      {"01/03/24 - 31/03/24-", {"01-03-2024", "31-03-2024"}},
      // every other text: the whole of it, untrimmed, and no expiry
      {"01/03/2024 - 31/03/2024", fallback("01/03/2024 - 31/03/2024")},
      {"01/03/24", fallback("01/03/24")},
      {"  01/03/24  ", fallback("  01/03/24  ")},
      {"01/03/24 \xE2\x80\x93 31/03/24", fallback("01/03/24 \xE2\x80\x93 31/03/24")},  // an en dash
      {"01-03-24 - 31-03-24", fallback("01-03-24 - 31-03-24")},
      {"01/03/24 - 31/03/24 onwards", fallback("01/03/24 - 31/03/24 onwards")},
      {"30/02/24 - 31/03/24", fallback("30/02/24 - 31/03/24")},
      {"01/02/23 - 29/02/23", fallback("01/02/23 - 29/02/23")},
      {"31/04/24 - 01/05/24", fallback("31/04/24 - 01/05/24")},
      {"0/03/24 - 31/03/24", fallback("0/03/24 - 31/03/24")},
      {"32/03/24 - 31/03/24", fallback("32/03/24 - 31/03/24")},
      {"01/13/24 - 31/03/24", fallback("01/13/24 - 31/03/24")},
      {"01/00/24 - 31/03/24", fallback("01/00/24 - 31/03/24")},
      {"001/03/24 - 31/03/24", fallback("001/03/24 - 31/03/24")},
      {"01/003/24 - 31/03/24", fallback("01/003/24 - 31/03/24")},
      {"1/3/4 - 31/03/24", fallback("1/3/4 - 31/03/24")},
      {"1/ 3/24 - 31/03/24", fallback("1/ 3/24 - 31/03/24")},
      {"1.3.24 - 31.3.24", fallback("1.3.24 - 31.3.24")},
      {"01/03/24 - ", fallback("01/03/24 - ")},
      {"-", fallback("-")},
      {"45352.0", fallback("45352.0")},  // a date serial arrives as its cell text
      {"TBA", fallback("TBA")},
      {"", fallback("")},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(date(c.text), c.pair) << "validity text \"" << c.text << "\"";
  }
}

}  // namespace
}  // namespace ratedesk
