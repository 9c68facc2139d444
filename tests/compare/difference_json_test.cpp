/*
 * Checks that the JSON record of rate differences comes out the same by three routes: an object
 * built in memory, text streamed through a JsonWriter, and a byte count taken without keeping the
 * text. Small fixed cases pin the form of single values and entries. Larger lists come from
 * generators with fixed seeds and are compared with a plain reference object built key by key. The
 * generated values include those that print in unusual ways, and on request text that is not valid
 * UTF-8.
 */
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/difference_json.h"
#include "tests/compare/difference_text.h"

namespace ratedesk {
namespace {

using nlohmann::ordered_json;

// The text a JsonWriter gives for what write() writes.
std::string writtenBy(const std::function<void(JsonWriter&)>& write) {
  std::ostringstream out;
  {
    // The writer lives in an inner scope so that it is destroyed before the stream is read, and
    // the result includes whatever its destruction may still write.
    JsonWriter json(out);
    write(json);
  }
  return out.str();
}

TEST(DifferenceJson, ValuesKeepTheirKind) {
  // clang-format off
  const struct {
    // The kind decides the form. Numbers always show a fraction, so 1000 prints as 1000.0, while
    // booleans and error codes print as bare integers. An empty cell prints as the empty text, and
    // the text "1000" keeps its quotes.
    Value value;
    const char* json;
  } cases[] = {
      {Value::text("1000"), "\"1000\""}, {Value(), "\"\""},           {Value::number(1000), "1000.0"},
      {Value::number(1250.5), "1250.5"}, {Value::number(0.1 + 0.2), "0.30000000000000004"},
      {Value::boolean(true), "1"},       {Value::error(42), "42"},    {Value::number(-5), "-5.0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(valueJson(c.value).dump(), c.json);
    EXPECT_EQ(writtenBy([&](JsonWriter& json) { writeValueJson(json, c.value); }), c.json);
  }
}

using test::rateLine;

TEST(DifferenceJson, NumberedFromOneInOrder) {
  // The new lines stand in the reverse order of the old ones. The expected numbering follows the
  // old lines: 20Gp is entry 1 although its match is the second new line.
  const RateDifferenceList differences({rateLine(Value::text("CNSHA"), Value::text("20Gp"), Value::number(1000)),
                                        rateLine(Value::text("CNSHA"), Value::text("40Gp"), Value())},
                                       {rateLine(Value::text("CNSHA"), Value::text("40Gp"), Value::text("ON REQUEST")),
                                        rateLine(Value::text("CNSHA"), Value::text("20Gp"), Value::number(1200))});
  const std::string expected =
      R"({"1":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp","Old_Rate":1000.0,"New_Rate":1200.0},)"
      R"("2":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"40Gp","Old_Rate":"","New_Rate":"ON REQUEST"}})";
  EXPECT_EQ(differencesJson(differences).dump(), expected);
  EXPECT_EQ(writtenBy([&](JsonWriter& json) { writeDifferencesJson(json, differences); }), expected);
  // The limit of 1 GiB lies far above the text, so the count runs to its end and must equal the
  // length of the JSON.
  EXPECT_EQ(differencesJsonBytes(differences, 1u << 30), expected.size());
  EXPECT_EQ(differencesJson({}).dump(), "{}");
  EXPECT_EQ(writtenBy([&](JsonWriter& json) { writeDifferencesJson(json, {}); }), "{}");
  EXPECT_EQ(differencesJsonBytes({}, 1u << 30), 2u);
}

// The object as it was built before: every key inserted by lookup.
ordered_json keyedDifferencesJson(const RateDifferenceList& differences) {
  // ordered_json keeps the order of insertion, so the order of these assignments is the order of
  // the printed members. Inserting by key searches the earlier members each time, which is slow
  // for long lists but makes a simple reference.
  ordered_json out = ordered_json::object();
  differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    ordered_json entry;
    entry["Origin"] = valueJson(d.origin);
    entry["Destination"] = valueJson(d.destination);
    entry["Cubic_Value"] = valueJson(d.container);
    entry["Old_Rate"] = valueJson(d.oldRate);
    entry["New_Rate"] = valueJson(d.newRate);
    out[std::to_string(number)] = std::move(entry);
    return true;
  });
  return out;
}

// A value of any kind, with the texts and numbers that print differently:
// escapes, non-ASCII text, whole and fractional numbers, exponents, signs.
Value anyValue(std::mt19937_64& random, bool invalidUtf8 = false) {
  // About one value in 50 is broken text: a byte that cannot occur in UTF-8, or a three-byte
  // character cut after two. When the flag is off, the test short-circuits and draws no random
  // number.
  if (invalidUtf8 && random() % 50 == 0) return Value::text(random() % 2 ? "\xFF lone" : "cut \xE4\xB8");
  // clang-format off
  static const std::vector<std::string> texts = {
      "CNSHA", "AUEC", "20Gp", "40Hc", "", "ON REQUEST", "quote \" and \\ back", "tab\tline\nbreak",
      "\x01 control", "caf\xC3\xA9", "\xE4\xB8\x8A\xE6\xB5\xB7", " 1200 ", "1000"};
  // These cover the edges of number printing: the smallest and the largest double, negative zero,
  // values on both sides of the switch to exponents, and 9007199254740993, which no double can
  // hold and which rounds to 9007199254740992.
  static const std::vector<double> numbers = {1000, 1250.5, 0.1 + 0.2, -5, 0, -0.0, 1e16, 1.5e16, 1e-05, 12345678.9,
                                              4.9e-324, 1.7976931348623157e308, 9007199254740993.0};
  // clang-format on
  switch (random() % 5) {
    case 0: return Value::text(texts[random() % texts.size()]);
    case 1: return Value();
    case 2: return Value::number(numbers[random() % numbers.size()]);
    case 3: return Value::boolean(random() % 2 == 0);
    // Dividing by 4 gives exact fractions of .0, .25, .5 or .75, up to 24999.75.
    default: return Value::number(static_cast<double>(random() % 100000) / 4);
  }
}

// Lines whose keys repeat (a few origins and containers) and whose values
// are of every kind: thousands of differences.
RateLines anyLines(std::mt19937_64& random, std::size_t count, bool invalidUtf8) {
  RateLines lines;
  for (std::size_t i = 0; i < count; ++i) {
    // Most origins are one of two ports and the container is one of two, so many lines share a
    // key. Each old line then meets many new ones, which turns 150 lines a side into thousands of
    // differences.
    RateLine l =
        rateLine(random() % 8 == 0 ? anyValue(random, invalidUtf8) : Value::text(random() % 2 ? "CNSHA" : "CNNGB"),
                 random() % 3 == 0 ? Value::text("40Hc") : Value::text("20Gp"),
                 i % 97 == 0 ? Value::error(7) : anyValue(random, invalidUtf8));
    // A changed destination takes the line out of the common key, so the list also has lines that
    // match few others or none.
    if (random() % 10 == 0) l.destination = anyValue(random, invalidUtf8);
    lines.push_back(std::move(l));
  }
  return lines;
}

TEST(DifferenceJson, TextIsByteForByteTheKeyedBuildAndItsLengthIsKnownAhead) {
  std::mt19937_64 random(20240117);
  const RateDifferenceList differences(anyLines(random, 150, false), anyLines(random, 150, false));
  // The lookup of entry "2000" and the limit of 10000 bytes below both need a list this long.
  ASSERT_GT(differences.size(), 2000u);
  const ordered_json built = differencesJson(differences);
  const ordered_json keyed = keyedDifferencesJson(differences);
  // Three styles of dump are compared: compact, indented by two, and compact with non-ASCII
  // characters escaped.
  EXPECT_EQ(built.dump(), keyed.dump());
  EXPECT_EQ(built.dump(2), keyed.dump(2));
  EXPECT_EQ(built.dump(-1, ' ', true), keyed.dump(-1, ' ', true));
  // Still an ordinary object: members found by key, in order.
  ASSERT_EQ(built.size(), differences.size());
  EXPECT_EQ(built.begin().key(), "1");
  EXPECT_EQ(built.at("2000"), keyed.at("2000"));
  EXPECT_EQ(built, keyed);
  const std::string written = writtenBy([&](JsonWriter& json) { writeDifferencesJson(json, differences); });
  EXPECT_EQ(written, keyed.dump());
  // A limit equal to the length does not cut the count short; only going past it does.
  EXPECT_EQ(differencesJsonBytes(differences, written.size()), written.size());
  // Past the limit the count stops within one entry of it.
  const std::uint64_t stopped = differencesJsonBytes(differences, 10000);
  EXPECT_GT(stopped, 10000u);
  EXPECT_LT(stopped, 10400u);
}

TEST(DifferenceJson, InvalidUtf8IsReplacedOrRefusedAsBefore) {
  std::mt19937_64 random(7);
  const RateDifferenceList differences(anyLines(random, 120, true), anyLines(random, 120, true));
  const ordered_json keyed = keyedDifferencesJson(differences);
  constexpr auto kReplace = ordered_json::error_handler_t::replace;
  // The streamed text replaces invalid bytes by itself. The library's dump does so only when
  // asked, and otherwise throws.
  const std::string written = writtenBy([&](JsonWriter& json) { writeDifferencesJson(json, differences); });
  EXPECT_EQ(written, keyed.dump(-1, ' ', false, kReplace));
  EXPECT_EQ(differencesJson(differences).dump(-1, ' ', false, kReplace), written);
  // The count must allow for replacement: U+FFFD takes three bytes in UTF-8, whatever the length
  // of the broken sequence it stands for.
  EXPECT_EQ(differencesJsonBytes(differences, written.size()), written.size());
  // Shows that the generated lines do hold invalid text; without it the comparisons above would
  // prove nothing about replacement.
  EXPECT_THROW(keyed.dump(), nlohmann::json::type_error);
}

}  // namespace
}  // namespace ratedesk
