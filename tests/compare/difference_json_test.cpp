#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/difference_json.h"

namespace ratedesk {
namespace {

using nlohmann::ordered_json;

TEST(DifferenceJson, ValuesKeepTheirKind) {
  const struct {
    Value value;
    const char* json;
  } cases[] = {
      {Value::text("1000"), "\"1000\""}, {Value(), "\"\""},           {Value::number(1000), "1000.0"},
      {Value::number(1250.5), "1250.5"}, {Value::number(0.1 + 0.2), "0.30000000000000004"},
      {Value::boolean(true), "1"},       {Value::error(42), "42"},    {Value::number(-5), "-5.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(valueJson(c.value).dump(), c.json);
}

TEST(DifferenceJson, NumberedFromOneInOrder) {
  const std::vector<Difference> differences = {
      {Value::text("CNSHA"), Value::text("AUEC"), Value::text("20Gp"), Value::number(1000), Value::number(1200)},
      {Value::text("CNSHA"), Value::text("AUEC"), Value::text("20Gp"), Value(), Value::text("ON REQUEST")},
  };
  EXPECT_EQ(differencesJson(differences).dump(),
            R"({"1":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp","Old_Rate":1000.0,"New_Rate":1200.0},)"
            R"("2":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp","Old_Rate":"","New_Rate":"ON REQUEST"}})");
  EXPECT_EQ(differencesJson({}).dump(), "{}");
}

// The object as it was built before: every key inserted by lookup.
ordered_json keyedDifferencesJson(const std::vector<Difference>& differences) {
  ordered_json out = ordered_json::object();
  for (std::size_t i = 0; i < differences.size(); ++i) {
    const Difference& d = differences[i];
    ordered_json entry;
    entry["Origin"] = valueJson(d.origin);
    entry["Destination"] = valueJson(d.destination);
    entry["Cubic_Value"] = valueJson(d.container);
    entry["Old_Rate"] = valueJson(d.oldRate);
    entry["New_Rate"] = valueJson(d.newRate);
    out[std::to_string(i + 1)] = std::move(entry);
  }
  return out;
}

// What writeDifferencesJson writes.
std::string written(const std::vector<Difference>& differences, ordered_json::error_handler_t handler) {
  std::ostringstream out;
  writeDifferencesJson(out, differences, handler);
  return out.str();
}

// A value of any kind, with the texts and numbers that print differently:
// escapes, non-ASCII text, whole and fractional numbers, exponents, signs.
Value anyValue(std::mt19937_64& random, bool invalidUtf8 = false) {
  if (invalidUtf8 && random() % 50 == 0) return Value::text(random() % 2 ? "\xFF lone" : "cut \xE4\xB8");
  static const std::vector<std::string> texts = {
      "CNSHA", "AUEC", "20Gp", "40Hc", "", "ON REQUEST", "quote \" and \\ back", "tab\tline\nbreak",
      "\x01 control", "caf\xC3\xA9", "\xE4\xB8\x8A\xE6\xB5\xB7", " 1200 ", "1000"};
  static const std::vector<double> numbers = {1000, 1250.5, 0.1 + 0.2, -5, 0, -0.0, 1e16, 1.5e16, 1e-05, 12345678.9,
                                              4.9e-324, 1.7976931348623157e308, 9007199254740993.0};
  switch (random() % 5) {
    case 0:
      return Value::text(texts[random() % texts.size()]);
    case 1:
      return Value();
    case 2:
      return Value::number(numbers[random() % numbers.size()]);
    case 3:
      return Value::boolean(random() % 2 == 0);
    default:
      return Value::number(static_cast<double>(random() % 100000) / 4);
  }
}

TEST(DifferenceJson, TextIsByteForByteTheKeyedBuild) {
  std::mt19937_64 random(20240117);
  std::vector<Difference> differences;
  for (int i = 0; i < 4000; ++i) {
    differences.push_back({anyValue(random), anyValue(random), anyValue(random), anyValue(random),
                           i % 97 == 0 ? Value::error(7) : anyValue(random)});
  }
  const ordered_json built = differencesJson(differences);
  const ordered_json keyed = keyedDifferencesJson(differences);
  EXPECT_EQ(built.dump(), keyed.dump());
  EXPECT_EQ(built.dump(2), keyed.dump(2));
  EXPECT_EQ(built.dump(-1, ' ', true), keyed.dump(-1, ' ', true));
  // Still an ordinary object: members found by key, in order.
  ASSERT_EQ(built.size(), differences.size());
  EXPECT_EQ(built.begin().key(), "1");
  EXPECT_EQ(built.at("4000"), keyed.at("4000"));
  EXPECT_EQ(built.at("2500").at("Cubic_Value"), keyed.at("2500").at("Cubic_Value"));
  EXPECT_EQ(built, keyed);
  EXPECT_EQ(written(differences, ordered_json::error_handler_t::strict), keyed.dump());
  EXPECT_EQ(written({}, ordered_json::error_handler_t::strict), "{}");
}

TEST(DifferenceJson, InvalidUtf8IsReplacedOrRefusedAsBefore) {
  std::mt19937_64 random(7);
  std::vector<Difference> differences;
  for (int i = 0; i < 2000; ++i) {
    differences.push_back({anyValue(random, true), anyValue(random, true), anyValue(random, true),
                           anyValue(random, true), anyValue(random, true)});
  }
  const ordered_json keyed = keyedDifferencesJson(differences);
  constexpr auto kReplace = ordered_json::error_handler_t::replace;
  EXPECT_EQ(written(differences, kReplace), keyed.dump(-1, ' ', false, kReplace));
  EXPECT_EQ(differencesJson(differences).dump(-1, ' ', false, kReplace), keyed.dump(-1, ' ', false, kReplace));
  EXPECT_THROW(keyed.dump(), nlohmann::json::type_error);
  EXPECT_THROW(written(differences, ordered_json::error_handler_t::strict), nlohmann::json::type_error);
}

}  // namespace
}  // namespace ratedesk
