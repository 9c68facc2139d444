// The Rate Difference Finder's results as JSON: what ratedesk-cli prints and
// what the job record's "Updates" holds.
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "compare/rate_difference.h"
#include "sheets/value.h"

namespace ratedesk {

// Text (the empty cell as "") as a JSON string; a number as a JSON number
// written as the double it is (1000 as 1000.0); a boolean or an error code
// as its whole number (1, 42).
nlohmann::ordered_json valueJson(const Value& value);

// One difference: {"Origin", "Destination", "Cubic_Value", "Old_Rate",
// "New_Rate"}.
nlohmann::ordered_json differenceJson(const Difference& difference);

// The differences numbered from 1: {"1": {...}, "2": {...}, ...}; {} when
// there are none. Time and memory grow linearly with the differences.
nlohmann::ordered_json differencesJson(const std::vector<Difference>& differences);

// Writes the text that differencesJson(differences).dump(-1, ' ', false,
// handler) gives, byte for byte, one difference at a time (without holding
// the whole object). Throws nlohmann's type_error on invalid UTF-8 only
// under the strict handler.
void writeDifferencesJson(std::ostream& out, const std::vector<Difference>& differences,
                          nlohmann::ordered_json::error_handler_t handler);

}  // namespace ratedesk
