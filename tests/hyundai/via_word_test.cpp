/*
 * Tests lastWord on one table of texts, each with the word expected or nothing when the text holds
 * no word.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "carriers/hyundai_via_word.h"

namespace ratedesk {
namespace {

// Some literals are split because a hex escape takes in every hex digit that follows: in "\x80B"
// the B would become part of the escape. Keep the split when a case continues with a letter from A
// to F or a digit.
TEST(ViaWord, LastPieceAfterRunsOfWhiteSpace) {
  const struct {
    std::string text;
    std::optional<std::string> word;
  } cases[] = {
      {"SHANGHAI VIA BUSAN", "BUSAN"},
      {"BUSAN", "BUSAN"},
      {"  VIA   BUSAN  ", "BUSAN"},
      {"VIA\tBUSAN\r\n", "BUSAN"},
      {"VIA\vBUSAN\f", "BUSAN"},
      {"HONG\xC2\xA0KONG", "KONG"},         // no-break space
      {"SIN\xE2\x80\x87GAPORE", "GAPORE"},  // figure space
      {"SIN\xE2\x80\xAFGAPORE", "GAPORE"},  // narrow no-break space
      {"\xE4\xB8\x8A\xE6\xB5\xB7\xE3\x80\x80\xE9\x87\x9C\xE5\xB1\xB1",
       "\xE9\x87\x9C\xE5\xB1\xB1"},  // ideographic space
      {"A\xE2\x80\x80"
       "B\xE2\x80\x8A"
       "C\xE2\x80\xA8"
       "D\xE2\x80\xA9"
       "E\xE2\x81\x9F"
       "F\xE1\x9A\x80"
       "G\xC2\x85"
       "H",
       "H"},
      {"VIA\xE2\x80\x8B"
       "BUSAN",
       "VIA\xE2\x80\x8B"
       "BUSAN"},                     // a zero-width space is no white space
      {"VIA \xFF\xC2", "\xFF\xC2"},  // bytes that are not UTF-8 form a word
      {"\xC3\xA9\xC2\xA0", "\xC3\xA9"},
      {"", std::nullopt},
      {" \t\n\xC2\xA0\xE3\x80\x80", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<std::string_view> word = lastWord(c.text);
    // Stops here on a mismatch, since reading *c.word below needs a value.
    ASSERT_EQ(word.has_value(), c.word.has_value());
    if (word) {
      EXPECT_EQ(std::string(*word), *c.word);
    }
  }
}

}  // namespace
}  // namespace ratedesk
