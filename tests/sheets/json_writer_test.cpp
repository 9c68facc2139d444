// JsonWriter writes the bytes nlohmann's ordered_json dumps for the same
// values (compact, invalid UTF-8 replaced): checked on texts and numbers
// picked to reach every branch, and on random documents.
#include "sheets/json_writer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ratedesk {
namespace {

using nlohmann::ordered_json;

// Gives the reference text. Indent -1 keeps the dump on one line, false leaves valid non-ASCII
// characters unescaped, and the replace handler is needed because the default one throws on
// invalid UTF-8.
std::string nlohmannText(const ordered_json& json) {
  return json.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Writes json through JsonWriter, member by member.
void write(JsonWriter& out, const ordered_json& json) {
  switch (json.type()) {
    case ordered_json::value_t::object:
      out.beginObject();
      // An ordered_json keeps its members in insertion order, so both sides write them in the same
      // sequence.
      for (const auto& [key, value] : json.items()) {
        out.key(key);
        write(out, value);
      }
      out.endObject();
      return;
    case ordered_json::value_t::array:
      out.beginArray();
      for (const ordered_json& value : json) write(out, value);
      out.endArray();
      return;
    case ordered_json::value_t::string: out.string(json.get_ref<const std::string&>()); return;
    case ordered_json::value_t::number_float: out.number(json.get<double>()); return;
    case ordered_json::value_t::number_integer: out.number(json.get<std::int64_t>()); return;
    // Unsigned values have their own case: one above the int64 maximum, such as the uint64 maximum
    // tested below, would come out negative if read as a signed number.
    case ordered_json::value_t::number_unsigned: out.number(json.get<std::uint64_t>()); return;
    case ordered_json::value_t::boolean: out.boolean(json.get<bool>()); return;
    default: out.null(); return;
  }
}

// The flush must come before stream.str(): the writer buffers its output, and what it still held
// would be missing from the text.
std::string writerText(const ordered_json& json) {
  std::ostringstream stream;
  JsonWriter out(stream);
  write(out, json);
  out.flush();
  return stream.str();
}

TEST(JsonWriter, TextsAsNlohmannEscapesAndReplacesThem) {
  // The invalid sequences sit beside valid neighbours: overlong forms, a surrogate next to the
  // last code point before the surrogates, a value past U+10FFFF next to U+10FFFF itself, and
  // characters cut short by the end or by another lead byte. The text with a nul gives its length,
  // 8, because a plain literal would end at the nul.
  const std::string texts[] = {"",
                               "plain",
                               "20' \"GP\"",
                               "back\\slash",
                               std::string("nul\0byte", 8),
                               "\b\f\n\r\t\x01\x1f\x7f",
                               "Ünïcödé 上海 \xF0\x9F\x9A\xA2",  // two-, three- and four-byte characters
                               "\xFF lone",
                               "\x80",
                               "\xC0\xAF",
                               "\xC1\xBF",
                               "\xE0\x80\x80",
                               "\xE0\xA0",
                               "\xE0\xA0\x41",
                               "\xED\xA0\x80",
                               "\xED\x9F\xBF",
                               "\xF0\x8F\xBF\xBF",
                               "\xF4\x90\x80\x80",
                               "\xF4\x8F\xBF\xBF",
                               "\xF5\x80",
                               "cut \xE4\xB8",
                               "\xC3",
                               "\xE4\xB8\xE4\xB8\xAD",
                               "\xF0\x9F\x9A",
                               "\xF0\x9F\x9A\xA2\xA2"};
  for (const std::string& text : texts) {
    // Builds {text: text, "k": [text]}, so each text is escaped once as a key, once as a member's
    // value and once as an array element.
    const ordered_json json = {{text, text}, {"k", ordered_json::array({text})}};
    EXPECT_EQ(writerText(json), nlohmannText(json)) << testing::PrintToString(text);
  }
  // One text longer than the writer's buffer, even before its escapes.
  std::string longText;
  // Each round adds 8 bytes: a plain letter, a control byte, a three-byte character, an invalid
  // byte, a quote and a digit. That makes 160000 bytes in all, with escapes and replacements
  // spread along the whole length.
  for (int i = 0; i < 20000; ++i) longText += std::string("a\x01\xE4\xB8\xAD\xFF\"") + static_cast<char>('0' + i % 10);
  const ordered_json json = ordered_json::array({"before", longText, "after"});
  EXPECT_EQ(writerText(json), nlohmannText(json));
}

TEST(JsonWriter, NumbersAsNlohmannPrintsThem) {
  // JSON has no NaN or infinity, and nlohmann dumps both as null. Negative zero keeps its sign.
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            1000.0,
                            20.5,
                            0.1 + 0.2,
                            1e15,
                            1e16,
                            1e17,
                            123456789012345678.0,
                            1e-4,
                            1e-5,
                            1.5e-7,
                            5e-324,
                            std::numeric_limits<double>::max(),
                            -2.5e300,
                            std::nan(""),
                            std::numeric_limits<double>::infinity(),
                            44927.999988425923};
  for (const double number : doubles) {
    const ordered_json json = ordered_json::array({number});
    EXPECT_EQ(writerText(json), nlohmannText(json)) << number;
  }
  const ordered_json integers =
      ordered_json::array({std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                           std::int64_t{42}, std::numeric_limits<std::uint64_t>::max(), true, false, nullptr});
  EXPECT_EQ(writerText(integers), nlohmannText(integers));
}

// Whole doubles below 10^15 take integer formatting, the rest nlohmann's own
// conversion: the values either side of that switch, and of 2^53, print as
// nlohmann prints them, and so do random whole numbers of every magnitude.
TEST(JsonWriter, WholeNumbersAsNlohmannPrintsThem) {
  ordered_json numbers = ordered_json::array();
  for (int exponent = 0; exponent <= 17; ++exponent) {
    const double power = std::pow(10.0, exponent);
    // Zero comes up with both signs: at exponent 0 the step -1 gives 0.0 and its negation -0.0. At
    // 10^17 doubles lie 16 apart, so the steps vanish and the same number is simply repeated.
    for (const double step : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
      numbers.push_back(power + step);
      numbers.push_back(-(power + step));
    }
  }
  // From 2^53 on doubles lie 2 apart, so 2^53 + 2 is the next one. 999999999999999.5 is below
  // 10^15 but not whole, so its size alone must not send it to integer formatting.
  for (const double edge : {std::ldexp(1.0, 53) - 1, std::ldexp(1.0, 53), std::ldexp(1.0, 53) + 2,
                            999999999999999.0, 999999999999999.5, 1e15 - 0.5, -0.5, 0.5, -0.0}) {
    numbers.push_back(edge);
  }
  std::mt19937_64 random(53);
  for (int i = 0; i < 20000; ++i) {
    // Shifting 64 random bits right by 0 to 63 places gives numbers of every bit length, where
    // unshifted ones would nearly all be huge. Those above 2^53 are rounded by the cast and stay
    // whole.
    const double whole = static_cast<double>(random() >> (random() % 64));
    numbers.push_back(random() % 2 ? whole : -whole);
  }
  EXPECT_EQ(writerText(numbers), nlohmannText(numbers));
}

// Random bytes for texts (a fifth of them above 0x7F) and random bit patterns
// for doubles, nested a few levels deep; more than the buffer holds at once.
ordered_json randomValue(std::mt19937_64& random, int depth) {
  // Cases 4 and 5 are the containers. Beyond depth 2 only the first four can be drawn, which ends
  // the recursion: values lie at depth 3 at most.
  switch (random() % (depth > 2 ? 4 : 6)) {
    case 0: {
      std::string text(random() % 12, ' ');
      for (char& c : text) c = static_cast<char>(random() % 5 == 0 ? 0x80 + random() % 0x80 : random() % 0x80);
      return text;
    }
    case 1: {
      const std::uint64_t bits = random();
      double number = 0;
      std::memcpy(&number, &bits, sizeof number);
      // Half the numbers use the raw bits, which may be NaN, infinite or subnormal. The others
      // take the low 32 bits as a signed integer over 100, so 123456 becomes 1234.56.
      return random() % 2 ? number : static_cast<double>(static_cast<std::int32_t>(bits)) / 100.0;
    }
    case 2: return static_cast<std::int64_t>(random());
    case 3: return random() % 2 == 0;
    case 4: {
      ordered_json array = ordered_json::array();
      for (std::size_t n = random() % 6; n > 0; --n) array.push_back(randomValue(random, depth + 1));
      return array;
    }
    default: {
      ordered_json object = ordered_json::object();
      for (std::size_t n = random() % 6; n > 0; --n) {
        // A key drawn twice overwrites the earlier value, so an object can end up with fewer
        // members than n.
        object[std::to_string(random() % 1000)] = randomValue(random, depth + 1);
      }
      return object;
    }
  }
}

TEST(JsonWriter, RandomDocumentsAsNlohmannDumpsThem) {
  std::mt19937_64 random(24);
  ordered_json all = ordered_json::array();
  for (int i = 0; i < 20000; ++i) all.push_back(randomValue(random, 0));
  const std::string expected = nlohmannText(all);
  // Guards the test itself: a change to randomValue that shrank the document would leave the
  // writer's buffer handling untested without any comparison failing.
  ASSERT_GT(expected.size(), 200000u);
  EXPECT_EQ(writerText(all), expected);
}

}  // namespace
}  // namespace ratedesk
