#include "compare/difference_json.h"

#include <string>

namespace ratedesk {

nlohmann::ordered_json valueJson(const Value& value) {
  switch (value.kind()) {
    case CellKind::Number:
      return value.number();
    case CellKind::Boolean:
    case CellKind::Error:
      return static_cast<long long>(value.number());
    case CellKind::Empty:
    case CellKind::Text:
      break;
  }
  return value.text();
}

nlohmann::ordered_json differencesJson(const std::vector<Difference>& differences) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < differences.size(); ++i) {
    const Difference& d = differences[i];
    nlohmann::ordered_json entry;
    entry["Origin"] = valueJson(d.origin);
    entry["Destination"] = valueJson(d.destination);
    entry["Cubic_Value"] = valueJson(d.container);
    entry["Old_Rate"] = valueJson(d.oldRate);
    entry["New_Rate"] = valueJson(d.newRate);
    out[std::to_string(i + 1)] = std::move(entry);
  }
  return out;
}

}  // namespace ratedesk
