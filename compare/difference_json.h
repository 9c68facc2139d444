// The Rate Difference Finder's results as JSON: what ratedesk-cli prints and
// what the job record's "Updates" holds.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "compare/rate_difference.h"
#include "sheets/value.h"

namespace ratedesk {

// Text (the empty cell as "") as a JSON string; a number as a JSON number
// written as the double it is (1000 as 1000.0); a boolean or an error code
// as its whole number (1, 42).
nlohmann::ordered_json valueJson(const Value& value);

// The differences numbered from 1: {"1": {"Origin", "Destination",
// "Cubic_Value", "Old_Rate", "New_Rate"}, ...}; {} when there are none.
nlohmann::ordered_json differencesJson(const std::vector<Difference>& differences);

}  // namespace ratedesk
