#include <gtest/gtest.h>

#include "compare/difference_json.h"

namespace ratedesk {
namespace {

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

}  // namespace
}  // namespace ratedesk
