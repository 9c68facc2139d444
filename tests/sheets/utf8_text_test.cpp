/*
 * Runs tables of byte strings and code points through the UTF-8 helpers and compares the results
 * byte for byte. Decoding and repair share one table, because what nextCodePoint reports as a
 * stray byte has to become U+FFFD in validUtf8 and appendValidUtf8. Encoding is tried into a
 * string and into a caller's buffer, then decoded again. The last table covers how cell text is
 * quoted and cut short.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sheets/text/shown_text.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {
namespace {

TEST(Utf8Text, CharactersAndStrayBytes) {
  struct Case {
    std::string text;
    // A byte that belongs to no valid character appears as kStrayByte plus its value and takes one
    // place, so the two bytes of \xC0\xAF give two entries here and two U+FFFD in valid.
    std::vector<char32_t> characters;
    std::string valid;
  };
  const Case cases[] = {
      {"Ab", {U'A', U'b'}, "Ab"},
      {"\xC3\x9C\xE3\x80\x80\xF0\x9F\x9A\xA2", {0xDC, 0x3000, 0x1F6A2}, "\xC3\x9C\xE3\x80\x80\xF0\x9F\x9A\xA2"},
      {"a\xFF"
       "b",
       {U'a', kStrayByte + 0xFF, U'b'},
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", {kStrayByte + 0xC0, kStrayByte + 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
      {"\xE0\x80\xAF",
       {kStrayByte + 0xE0, kStrayByte + 0x80, kStrayByte + 0xAF},  // overlong, 3 bytes
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80",
       {kStrayByte + 0xED, kStrayByte + 0xA0, kStrayByte + 0x80},  // a surrogate
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80",
       {kStrayByte + 0xF4, kStrayByte + 0x90, kStrayByte + 0x80, kStrayByte + 0x80},  // past U+10FFFF
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"x\xE3\x80", {U'x', kStrayByte + 0xE3, kStrayByte + 0x80}, "x\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut off
      {"\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80",
       {0x10FFFF, 0xD7FF, 0xE000},
       "\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> seen;
    // nextCodePoint moves i past what it read, which is why the loop has no increment; a call that
    // left i alone would never end it.
    for (std::size_t i = 0; i < c.text.size();) seen.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(seen, c.characters) << c.text;
    EXPECT_EQ(validUtf8(c.text), c.valid) << c.text;
    std::string appended = "kept";
    appendValidUtf8(appended, c.text);
    EXPECT_EQ(appended, "kept" + c.valid) << c.text;
  }
}

TEST(Utf8Text, ValidPrefixStopsAtTheFirstStrayByte) {
  struct Case {
    std::string text;
    std::size_t valid;
  };
  // Several breaks sit at or beside a multiple of eight bytes. In the fourth row 7 digits, a
  // 2-byte character and 8 more bytes make 17.
  const Case cases[] = {
      {"", 0},
      {"plain ascii, longer than a word", 31},
      {"0123456789abcdef\xFF", 16},  // after two whole words
      {"0123456\xC3\x9C"
       "89abcdef",
       17},                // a character across a word's end
      {"0123456\xC3", 7},  // cut off at the end
      {"\xC3\x9C\xC3\x9C\xC3\x9C\xC3\x9C\xC0\xAF", 8},
      {"01234567\xED\xA0\x80"
       "0123456789",
       8},
      {"\xF0\x9F\x9A\xA2\xF4\x90\x80\x80", 4},
  };
  for (const Case& c : cases) EXPECT_EQ(validUtf8Prefix(c.text), c.valid) << c.text;
}

TEST(Utf8Text, WritesCodePoints) {
  struct Case {
    char32_t cp;
    std::string utf8;
  };
  // Neighbours such as 0x7F and 0x80 are the last code point of one encoded length and the first
  // of the next. The zero byte needs the counted constructor, since a plain literal would end at
  // it.
  const Case cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      // What UTF-8 cannot hold is written as U+FFFD, never as bytes a
      // strict reader refuses.
      {0xD800, "\xEF\xBF\xBD"},
      {kStrayByte + 0xFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    std::string out = "a";
    appendUtf8(out, c.cp);
    const auto shown = static_cast<std::uint32_t>(c.cp);
    EXPECT_EQ(out, "a" + c.utf8) << std::hex << shown;
    char bytes[kMaxUtf8Bytes] = {};
    // putUtf8 returns the number of bytes it wrote, and the string is built from that count, so
    // code point 0 gives one byte and not an empty string.
    EXPECT_EQ(std::string(bytes, putUtf8(bytes, c.cp)), c.utf8) << std::hex << shown;
    if (c.utf8 != kReplacementUtf8) {
      std::size_t i = 0;
      EXPECT_EQ(nextCodePoint(c.utf8, i), c.cp) << std::hex << shown;
    }
  }
}

// What every reason quotes of a text from a sheet: a line of its own, at
// most 60 characters of it.
TEST(ShownText, QuotedCellTextStaysShortAndOnOneLine) {
  const std::string sixty(60, 'x');
  const struct {
    std::string text;
    // The ellipsis stands inside the quotes, the length of the whole text after them. An escaped
    // character counts once: 59 x, a newline and 1000 quote marks are 1060.
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"12.5", "\"12.5\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"1\n2\x1B[2J\x7F", "\"1\\x0A2\\x1B[2J\\x7F\""},
      {sixty, "\"" + sixty + "\""},
      {sixty + "y", "\"" + sixty + "\xE2\x80\xA6\" (61 characters)"},
      // Cut between characters, counted as characters: 59 x, an e with an
      // acute accent, then two Chinese characters.
      {std::string(59, 'x') + "\xC3\xA9\xE4\xB8\xAD\xE6\x96\x87",
       "\"" + std::string(59, 'x') + "\xC3\xA9\xE2\x80\xA6\" (62 characters)"},
      {std::string(59, 'x') + "\n" + std::string(1000, '"'),
       "\"" + std::string(59, 'x') + "\\x0A\xE2\x80\xA6\" (1060 characters)"},
  };
  for (const auto& c : cases) EXPECT_EQ(quotedCellText(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace ratedesk
