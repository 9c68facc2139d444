#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sheets/utf8_text.h"

namespace ratedesk {
namespace {

TEST(Utf8Text, CharactersAndStrayBytes) {
  struct Case {
    std::string text;
    std::vector<char32_t> characters;
    std::string valid;
  };
  const Case cases[] = {
      {"Ab", {U'A', U'b'}, "Ab"},
      {"\xC3\x9C\xE3\x80\x80\xF0\x9F\x9A\xA2", {0xDC, 0x3000, 0x1F6A2}, "\xC3\x9C\xE3\x80\x80\xF0\x9F\x9A\xA2"},
      {"a\xFF" "b", {U'a', kStrayByte + 0xFF, U'b'}, "a\xEF\xBF\xBD" "b"},
      {"\xC0\xAF", {kStrayByte + 0xC0, kStrayByte + 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},          // overlong "/"
      {"\xED\xA0\x80", {kStrayByte + 0xED, kStrayByte + 0xA0, kStrayByte + 0x80},                // a surrogate
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF4\x90\x80\x80", {kStrayByte + 0xF4, kStrayByte + 0x90, kStrayByte + 0x80, kStrayByte + 0x80},  // past U+10FFFF
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"x\xE3\x80", {U'x', kStrayByte + 0xE3, kStrayByte + 0x80}, "x\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut off
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<char32_t> seen;
    for (std::size_t i = 0; i < c.text.size();) seen.push_back(nextCodePoint(c.text, i));
    EXPECT_EQ(seen, c.characters) << c.text;
    EXPECT_EQ(validUtf8(c.text), c.valid) << c.text;
  }
}

}  // namespace
}  // namespace ratedesk
