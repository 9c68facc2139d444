// The Rate Difference Finder's results as JSON: what ratedesk-cli prints and
// what the job record's "Updates" holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "compare/rate_difference.h"
#include "sheets/text/json_writer.h"
#include "sheets/value.h"

namespace ratedesk {

// Text (the empty cell as "") as a JSON string; a number as a JSON number
// written as the double it is (1000 as 1000.0); a boolean or an error code
// as its whole number (1, 42).
nlohmann::ordered_json valueJson(const Value& value);
// The same value through a JsonWriter.
void writeValueJson(JsonWriter& json, const Value& value);

// One difference: {"Origin", "Destination", "Cubic_Value", "Old_Rate",
// "New_Rate"}.
nlohmann::ordered_json differenceJson(const DifferenceValues& difference);

// The differences numbered from 1: {"1": {...}, "2": {...}, ...}; {} when
// there are none. Time and memory grow linearly with the differences.
nlohmann::ordered_json differencesJson(const RateDifferenceList& differences);

// Writes the text that differencesJson(differences).dump(-1, ' ', false,
// replace) gives, byte for byte, one difference at a time as the walk finds
// it: memory stays that of the lines, whatever the number of differences.
void writeDifferencesJson(JsonWriter& json, const RateDifferenceList& differences);

// The same text as a job record holds it: each text first handed to check,
// which throws to refuse it (a record's texts must be UTF-8), and the walk
// ended after the first difference after which goOn() gives false.
void writeDifferencesJson(JsonWriter& json, const RateDifferenceList& differences, void (*check)(std::string_view text),
                          const std::function<bool()>& goOn);

// The length of that text, written by the same writer and counted, not
// kept: counting stops after the difference that passes `limit`, with a
// figure above it.
std::uint64_t differencesJsonBytes(const RateDifferenceList& differences, std::uint64_t limit);

}  // namespace ratedesk
