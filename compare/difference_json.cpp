#include "compare/difference_json.h"

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ratedesk {

using nlohmann::ordered_json;

nlohmann::ordered_json valueJson(const Value& value) {
  switch (value.kind()) {
    case CellKind::Number: return value.number();
    case CellKind::Boolean:
    case CellKind::Error: return static_cast<long long>(value.number());
    case CellKind::Empty:
    case CellKind::Text: break;
  }
  return value.text();
}

void writeValueJson(JsonWriter& json, const Value& value) {
  switch (value.kind()) {
    case CellKind::Number: return json.number(value.number());
    case CellKind::Boolean:
    case CellKind::Error: return json.number(static_cast<std::int64_t>(value.number()));
    case CellKind::Empty:
    case CellKind::Text: break;
  }
  json.string(value.text());
}

namespace {

constexpr std::string_view kKeys[] = {"Origin", "Destination", "Cubic_Value", "Old_Rate", "New_Rate"};

// An ordered_json object looks a key up by walking every key before it, so
// building one key by key takes time growing with the square of its size.
// The keys here are new by construction: they are appended to the object's
// list of members directly, in order.
ordered_json objectOf(ordered_json::object_t members) {
  ordered_json out = ordered_json::object();
  out.get_ref<ordered_json::object_t&>() = std::move(members);
  return out;
}

// The bytes a value takes in the JSON text.
std::uint64_t jsonBytes(const Value& value) {
  std::ostringstream out;
  {
    JsonWriter json(out);
    writeValueJson(json, value);
  }
  return out.str().size();
}

std::vector<std::uint64_t> rateBytes(const RateLines& lines) {
  std::vector<std::uint64_t> bytes;
  bytes.reserve(lines.size());
  for (const RateLine& line : lines) bytes.push_back(jsonBytes(line.rate));
  return bytes;
}

std::uint64_t decimalDigits(std::uint64_t n) {
  std::uint64_t digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

}  // namespace

nlohmann::ordered_json differenceJson(const DifferenceValues& difference) {
  ordered_json::object_t entry;
  entry.reserve(5);
  entry.emplace_back(kKeys[0], valueJson(difference.origin));
  entry.emplace_back(kKeys[1], valueJson(difference.destination));
  entry.emplace_back(kKeys[2], valueJson(difference.container));
  entry.emplace_back(kKeys[3], valueJson(difference.oldRate));
  entry.emplace_back(kKeys[4], valueJson(difference.newRate));
  return objectOf(std::move(entry));
}

nlohmann::ordered_json differencesJson(const RateDifferenceList& differences) {
  ordered_json::object_t numbered;
  numbered.reserve(differences.size());
  differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    numbered.emplace_back(std::to_string(number), differenceJson(d));
    return true;
  });
  return objectOf(std::move(numbered));
}

void writeDifferencesJson(JsonWriter& json, const RateDifferenceList& differences) {
  json.beginObject();
  differences.forEach([&](std::uint64_t number, const DifferenceValues& d) {
    json.key(std::to_string(number));
    json.beginObject();
    const Value* values[] = {&d.origin, &d.destination, &d.container, &d.oldRate, &d.newRate};
    for (std::size_t i = 0; i < 5; ++i) {
      json.key(kKeys[i]);
      writeValueJson(json, *values[i]);
    }
    json.endObject();
    return true;
  });
  json.endObject();
}

std::uint64_t differencesJsonBytes(const RateDifferenceList& differences, std::uint64_t limit) {
  // {"N":{"Origin":o,"Destination":d,"Cubic_Value":c,"Old_Rate":r,"New_Rate":r},...}: the
  // braces and quotes, colons and commas of one entry, but for the values and N.
  std::uint64_t fixed = 3 + 2;  // the quotes and colon of "N":, the braces of its entry
  for (const std::string_view key : kKeys) fixed += key.size() + 3;  // "key":
  fixed += 4;                                                        // the commas between the five
  const RateLines& oldLines = differences.oldLines();
  const RateLines& newLines = differences.newLines();
  std::vector<std::uint64_t> keyBytes;
  keyBytes.reserve(oldLines.size());
  for (const RateLine& line : oldLines) {
    keyBytes.push_back(jsonBytes(line.origin) + jsonBytes(line.destination) + jsonBytes(line.container));
  }
  const std::vector<std::uint64_t> oldRates = rateBytes(oldLines);
  const std::vector<std::uint64_t> newRates = rateBytes(newLines);
  std::uint64_t total = 2;  // { }
  std::uint64_t number = 0;
  differences.walk([&](const Difference& d) {
    ++number;
    const std::uint64_t oldRate = d.rateFrom == Difference::kAsRead ? oldRates[d.oldLine] : newRates[d.rateFrom];
    total += (number > 1 ? 1 : 0) + fixed + decimalDigits(number) + keyBytes[d.oldLine] + oldRate + newRates[d.newLine];
    return total <= limit;
  });
  return total;
}

}  // namespace ratedesk
