// The small text forms of .xlsx sheets: references, numbers, ISO dates,
// escapes, relationship targets.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_text.h"
#include "sheets/xlsx/xlsx_workbook.h"

namespace ratedesk {
namespace {

// Parsers are held to account in two ways. Tables pair a text with its expected result, an empty
// optional marking text that must be refused. Where a parser has a quick path or a second
// overload, generated texts go through both ways of reading and the results must match. allTexts
// supplies the exhaustive part of that, and numberByFromChars and indexByFromChars act as the
// plain reference. Tests share no state, so they can run in any order.
TEST(XlsxText, CellReferences) {
  struct Case {
    const char* text;
    // Zero-based, row first, although the text puts the column first. Letters count in base 26
    // without a zero: AD is 1 * 26 + 4 = 30, so column 29, and the 3 becomes row 2.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> rowCol;
  };
  // XFD1048576 is the last cell accepted; XFE1 and A1048577 are each one step past it. Lower case
  // letters and leading zeros in the row are accepted, while dollar signs, ranges and trailing
  // spaces are not.
  const Case cases[] = {
      {"A1", std::pair{0u, 0u}},
      {"B7", std::pair{6u, 1u}},
      {"Z1", std::pair{0u, 25u}},
      {"AA1", std::pair{0u, 26u}},
      {"AD3", std::pair{2u, 29u}},
      {"ba2", std::pair{1u, 52u}},
      {"XFD1048576", std::pair{1048575u, 16383u}},
      {"XFE1", std::nullopt},
      {"A1048577", std::nullopt},
      {"A0", std::nullopt},
      {"A", std::nullopt},
      {"1", std::nullopt},
      {"", std::nullopt},
      {"$A$1", std::nullopt},
      {"A1 ", std::nullopt},
      {"AAAA1", std::nullopt},
      {"A-1", std::nullopt},
      {"A99999999", std::nullopt},
      {"A1:B2", std::nullopt},
      {"B007", std::pair{6u, 1u}},
      {"XFE007", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto ref = parseCellRef(c.text);
    // ASSERT rather than EXPECT, because a mismatch would let the lines below dereference an empty
    // optional.
    ASSERT_EQ(ref.has_value(), c.rowCol.has_value()) << c.text;
    if (ref) {
      EXPECT_EQ(ref->row, c.rowCol->first) << c.text;
      EXPECT_EQ(ref->col, c.rowCol->second) << c.text;
    }
    // Read as a cell of a row whose number is known, the same.
    for (const char* rowText : {"1", "7", "007", "1048576"}) {
      // The row's text and number are only a hint and must not change the answer: A1 read in row 7
      // still gives row 0. B007 in row "007" matches the hint letter for letter, B7 matches it in
      // number only, and XFE007 shows that the column limit still holds when the row text matches.
      // The parsed row number is dereferenced unchecked, so a row text added here must be a valid
      // one.
      const auto inRow = parseCellRef(c.text, rowText, *parseRowNumber(rowText));
      ASSERT_EQ(inRow.has_value(), ref.has_value()) << c.text << " in row " << rowText;
      if (ref) {
        EXPECT_TRUE(inRow->row == ref->row && inRow->col == ref->col) << c.text << " in row " << rowText;
      }
    }
  }
}

TEST(XlsxText, Numbers) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Overflow and underflow part ways: 0.01e311 is 1e309, past the largest double, and is refused,
  // while a number too small becomes zero. The smallest positive double is about 4.94e-324, so
  // 2e-324, less than half of it, rounds to zero and 3e-324 rounds up to it.
  const Case cases[] = {
      {"12", 12.0},
      {"-1.5", -1.5},
      {" 12", 12.0},  // xsd:double allows white space around the number
      {"12\n", 12.0},
      {"+3", 3.0},
      {"1e5", 1e5},
      {"1E-05", 1e-05},
      {".5", 0.5},
      {"5.", 5.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"", std::nullopt},
      {"1,5", std::nullopt},
      {"12abc", std::nullopt},
      {"1 2", std::nullopt},
      {"INF", std::nullopt},
      {"-inf", std::nullopt},
      {"NaN", std::nullopt},
      {"0x10", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"1e999", std::nullopt},
      {"-1e999", std::nullopt},
      {"0.01e311", std::nullopt},
      {"e5", std::nullopt},
      // Below a double's range: the zero Excel reads.
      {"1e-400", 0.0},
      {"-1e-400", 0.0},
      {"2e-324", 0.0},
      {"100e-326", 0.0},
      {"0.0001e-321", 0.0},
      {"3e-324", std::numeric_limits<double>::denorm_min()},
  };
  for (const Case& c : cases) {
    const auto value = parseXmlNumber(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (value) {
      EXPECT_EQ(*value, *c.value) << c.text;
    }
  }
  // Excel shows no negative zero.
  for (const std::string& zero :
       std::vector<std::string>{"-0", "-0.0", "-1e-400", "-0." + std::string(400, '0') + "1", "-0e5"}) {
    const auto value = parseXmlNumber(zero);
    ASSERT_TRUE(value) << zero;
    // The sign bit needs its own check, since -0.0 == 0.0 holds and the comparison below cannot
    // tell them apart.
    EXPECT_FALSE(std::signbit(*value)) << zero;
    EXPECT_EQ(*value, 0.0) << zero;
  }
}

// The reading of numbers and indexes through from_chars alone, after
// trimming: short plain numbers are read straight, and must give exactly
// this, bit for bit.
std::optional<double> numberByFromChars(std::string_view text) {
  text = trimXmlSpace(text);
  std::size_t lead = 0;
  // from_chars takes no leading plus, so it is dropped here. lead stays 0, so in "+-1" the minus
  // then fails the digit test below.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
  } else if (!text.empty() && text[0] == '-') {
    // The minus stays in the text for from_chars to read; lead only makes the next test look past
    // it.
    lead = 1;
  }
  // from_chars would also read "inf" and "nan", so a digit or a point must come first. The size
  // test covers empty text and a lone sign.
  if (text.size() <= lead || !((text[lead] >= '0' && text[lead] <= '9') || text[lead] == '.')) return std::nullopt;
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stopping early, as "1 2" does after the 1, counts as a refusal. So does underflow, which
  // from_chars reports as out of range where parseXmlNumber gives zero; texts compared against
  // this function must therefore not underflow.
  if (ec != std::errc() || ptr != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  // The test is true for -0.0 as well, so a negative zero leaves as a positive one.
  return value == 0.0 ? 0.0 : value;
}

std::optional<std::uint32_t> indexByFromChars(std::string_view text) {
  text = trimXmlSpace(text);
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For an unsigned type from_chars takes neither sign, and 4294967296 comes back as out of range.
  // Leading zeros do no harm, however many digits they add.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Every text of up to `length` bytes over the alphabet.
std::vector<std::string> allTexts(std::string_view alphabet, std::size_t length) {
  std::vector<std::string> texts{""};
  // begin and end bracket the texts of the longest length so far, and each pass appends every
  // letter to those. Over "ab" with length 2 the list grows from "" to a, b and then aa, ab, ba,
  // bb.
  for (std::size_t begin = 0, n = 0; n < length; ++n) {
    // Taken before the loop, because push_back moves the end while the block is being read.
    const std::size_t end = texts.size();
    for (std::size_t i = begin; i < end; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    begin = end;
  }
  return texts;
}

TEST(XlsxText, NumbersAsFromCharsReadsThem) {
  // That is 37449 texts. Five bytes leave room for overflow, as in 1e999, but not for underflow,
  // which would need a sixth, as in 1e-999.
  std::vector<std::string> texts = allTexts("019-.+ e", 5);
  // Lengths on both sides of 15 and 16 digits, and values that doubles cannot hold exactly:
  // 9007199254740993 is 2^53 + 1 and must round to the even neighbour below.
  const char* const edges[] = {"999999999999999",
                               "-999999999999999",
                               "9999999999999999",
                               "9007199254740993",
                               "0.000000000000001",
                               "0.0000000000000001",
                               "123456789012345",
                               "12345678901234.5",
                               "1.23456789012345",
                               "0.1",
                               "0.2",
                               "0.3",
                               "1.05",
                               "-0.0",
                               "-0",
                               "00000000000000007",
                               "0.14285714285714285",
                               "45292",
                               "1500",
                               "1.7976931348623157",
                               "4.35"};
  texts.insert(texts.end(), std::begin(edges), std::end(edges));
  // Doubles as writers print them: shortest, fixed and rounded forms.
  std::mt19937_64 random(24);
  for (int i = 0; i < 20000; ++i) {
    // Powers from 1e-8 to 1e15, scaled by a fraction below 1. The fixed seed gives the same
    // sequence on each run, so a failure can be repeated.
    const double magnitude = std::pow(10.0, static_cast<int>(random() % 24) - 8);
    const double value = static_cast<double>(random() % 100000007) / 100000007.0 * magnitude;
    char text[64];
    // One to 17 significant digits; 17 are enough to pin down any double.
    std::snprintf(text, sizeof text, "%.*g", static_cast<int>(random() % 17) + 1, i % 2 == 0 ? value : -value);
    texts.emplace_back(text);
    std::snprintf(text, sizeof text, "%.*f", static_cast<int>(random() % 12), value);
    texts.emplace_back(text);
  }
  for (const std::string& text : texts) {
    const auto expected = numberByFromChars(text);
    const auto value = parseXmlNumber(text);
    ASSERT_EQ(value.has_value(), expected.has_value()) << "\"" << text << "\"";
    if (value) {
      // Bytes are compared because == would let a zero of the wrong sign pass.
      ASSERT_EQ(std::memcmp(&*value, &*expected, sizeof(double)), 0) << "\"" << text << "\"";
    }
  }
}

TEST(XlsxText, IndexesAsFromCharsReadsThem) {
  std::vector<std::string> texts = allTexts("09- +", 6);
  // Nine and ten digits, with and without leading zeros, and the largest 32-bit value beside the
  // one after it.
  const char* const edges[] = {"999999999", "0999999999", "4294967295", "4294967296", "04294967295",
                               "000000000", "0000000000", "12345678 ",  " 123456789", "99999999999"};
  texts.insert(texts.end(), std::begin(edges), std::end(edges));
  for (const std::string& text : texts) {
    // Whole optionals are compared, so two refusals count as equal.
    EXPECT_EQ(parseXmlIndex(text), indexByFromChars(text)) << "\"" << text << "\"";
  }
}

TEST(XlsxText, IndexesAndBooleans) {
  EXPECT_EQ(parseXmlIndex("0"), 0u);
  EXPECT_EQ(parseXmlIndex(" 17 "), 17u);
  EXPECT_EQ(parseXmlIndex("4294967295"), 4294967295u);
  // EXPECT_FALSE passes only for an empty optional; an index of 0 would still count as a value.
  for (const char* bad : {"", "-1", "+1", "1.0", "4294967296", "1e2"}) EXPECT_FALSE(parseXmlIndex(bad)) << bad;
  EXPECT_EQ(parseXmlBoolean("1"), true);
  EXPECT_EQ(parseXmlBoolean("true"), true);
  EXPECT_EQ(parseXmlBoolean("0"), false);
  EXPECT_EQ(parseXmlBoolean(" false "), false);
  for (const char* bad : {"", "2", "TRUE", "yes", "-1"}) EXPECT_FALSE(parseXmlBoolean(bad)) << bad;
}

TEST(XlsxText, IsoDates) {
  struct Case {
    const char* text;
    DateSystem system;
    std::optional<double> serial;
  };
  // The serials jump from 59 to 61 around the end of February 1900, yet 1900-02-29 itself is
  // refused. The two date systems lie 1462 days apart, so 2024-01-02 under D1904 equals 2020-01-01
  // under D1900. A time alone is a fraction of a day in either system. A zone must be well formed
  // and in range even though it never shifts the result.
  const Case cases[] = {
      {"2020-01-01", DateSystem::D1900, 43831.0},
      {"2024-01-02", DateSystem::D1904, 43831.0},
      {"1900-03-01", DateSystem::D1900, 61.0},
      {"1900-02-28", DateSystem::D1900, 59.0},  // Excel's count before its 29 February 1900
      {"1900-01-01", DateSystem::D1900, 1.0},
      {"1904-01-01", DateSystem::D1904, 0.0},
      {"2000-02-29", DateSystem::D1900, 36585.0},
      {"9999-12-31", DateSystem::D1900, 2958465.0},
      {"2020-01-01T12:00:00", DateSystem::D1900, 43831.5},
      {"2020-01-01T06:00", DateSystem::D1900, 43831.25},
      {"2020-01-01T00:00:00.5", DateSystem::D1900, 43831.0 + 0.5 / 86400.0},
      {"18:00:00", DateSystem::D1900, 0.75},
      {"18:00:00", DateSystem::D1904, 0.75},
      {"2021-02-29", DateSystem::D1900, std::nullopt},
      {"1900-02-29", DateSystem::D1900, std::nullopt},
      {"2020-13-01", DateSystem::D1900, std::nullopt},
      {"2020-00-10", DateSystem::D1900, std::nullopt},
      {"2020-1-1", DateSystem::D1900, std::nullopt},
      {"2020-01-01 12:00:00", DateSystem::D1900, std::nullopt},
      {"2020-01-01T24:00:00", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:60:00", DateSystem::D1900, std::nullopt},
      // A time zone is left aside: the time is read as written, as Excel keeps none.
      {"2014-02-14T08:27:48Z", DateSystem::D1900, 41684.0 + (8 * 3600 + 27 * 60 + 48) / 86400.0},
      {"2014-02-14T08:27:48+00:00", DateSystem::D1900, 41684.0 + (8 * 3600 + 27 * 60 + 48) / 86400.0},
      {"2014-02-14T08:27:48-05:30", DateSystem::D1900, 41684.0 + (8 * 3600 + 27 * 60 + 48) / 86400.0},
      {"2020-01-01T12:00:00.5+0800", DateSystem::D1900, 43831.0 + 43200.5 / 86400.0},
      {"2020-01-01T12:00-01", DateSystem::D1900, 43831.5},
      {"2020-01-01Z", DateSystem::D1900, 43831.0},
      {"2020-01-01+14:00", DateSystem::D1900, 43831.0},
      {"18:00:00Z", DateSystem::D1900, 0.75},
      {"18:00:00-07:00", DateSystem::D1904, 0.75},
      {"2020-01-01T12:00:00z", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00ZZ", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00+24:00", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00+05:60", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00+5", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00+05:", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00+05:300", DateSystem::D1900, std::nullopt},
      {"2020-01-01TZ", DateSystem::D1900, std::nullopt},
      {"2020-01-01 +01:00", DateSystem::D1900, std::nullopt},
      {"Z", DateSystem::D1900, std::nullopt},
      {"2020-01-01T12:00:00.", DateSystem::D1900, std::nullopt},
      {"2020-01-01T", DateSystem::D1900, std::nullopt},
      {"43831", DateSystem::D1900, std::nullopt},
      {"", DateSystem::D1900, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto serial = isoDateSerial(c.text, c.system);
    ASSERT_EQ(serial.has_value(), c.serial.has_value()) << c.text;
    if (serial) {
      // Equality is exact, so the parser has to round as the table's day + seconds / 86400.0 does.
      EXPECT_EQ(*serial, *c.serial) << c.text;
    }
  }
}

TEST(XlsxText, Escapes) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  // Decoding is one pass from the left, and its output is not read again: _x005F_ uses up its
  // closing underscore, so the x0041_ left over starts no escape. A surrogate pair joins into one
  // character, D83D and DE00 giving U+1F600, while half a pair becomes U+FFFD.
  const Case cases[] = {
      {"plain", "plain"},
      {"a_x000D__x000A_b", "a\r\nb"},
      {"_x0041__x0042_", "AB"},
      {"_x005F_x0041_", "_x0041_"},  // an escaped underscore keeps the rest literal
      {"_x00e9_", "\xC3\xA9"},
      {"_x20AC_", "\xE2\x82\xAC"},
      {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"},
      {"_xD83D_x",
       "\xEF\xBF\xBD"
       "x"},  // a lone surrogate
      {"_xDE00_", "\xEF\xBF\xBD"},
      {"_x41_", "_x41_"},
      {"_xGGGG_", "_xGGGG_"},
      {"_x0041", "_x0041"},
      {"__x0041_", "_A"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeXEscapes(c.text), c.decoded) << c.text;
  // The form that leaves a text without escapes where it lies gives the
  // same, escapes anywhere, cut short at either end, or none.
  std::string scratch;
  // scratch is carried from case to case without clearing, so what one call leaves in it must not
  // show in the next result.
  for (const Case& c : cases) EXPECT_EQ(decodeXEscapes(c.text, scratch), c.decoded) << c.text;
  // A whole escape takes seven bytes, so this is the shortest length that includes one, along with
  // every way of cutting it short over these letters.
  for (const std::string& text : allTexts("_x04Aa", 7)) {
    EXPECT_EQ(decodeXEscapes(text, scratch), decodeXEscapes(text)) << text;
  }
}

TEST(XlsxText, RelationshipTargets) {
  struct Case {
    const char* source;
    const char* target;
    const char* part;
  };
  // A target starts from the folder of its source, or from the package root if it begins with a
  // slash or the source is empty. In the fourth case b is entered and dropped again, leaving
  // xl/a/c.xml. Results carry no leading slash.
  const Case cases[] = {
      {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "/xl/worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/workbook.xml", "../data/sheet.xml", "data/sheet.xml"},
      {"xl/workbook.xml", "./a/./b/../c.xml", "xl/a/c.xml"},
      {"", "xl/workbook.xml", "xl/workbook.xml"},
      {"workbook.xml", "sheet1.xml", "sheet1.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveTarget(c.source, c.target), c.part) << c.target;
  // The first .. uses up xl and the second has nothing left to drop; climbing above the root
  // throws instead of stopping there.
  EXPECT_THROW(resolveTarget("xl/workbook.xml", "../../etc/passwd"), OpenError);
  // The same holds for a target that starts at the root.
  EXPECT_THROW(resolveTarget("", "/../x.xml"), OpenError);
}

}  // namespace
}  // namespace ratedesk
