#include "compare/difference_json.h"

#include <string>
#include <utility>

namespace ratedesk {

using nlohmann::ordered_json;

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

namespace {

// An ordered_json object looks a key up by walking every key before it, so
// building one key by key takes time growing with the square of its size.
// The keys here are new by construction: they are appended to the object's
// list of members directly, in order.
ordered_json objectOf(ordered_json::object_t members) {
  ordered_json out = ordered_json::object();
  out.get_ref<ordered_json::object_t&>() = std::move(members);
  return out;
}

}  // namespace

nlohmann::ordered_json differenceJson(const Difference& difference) {
  ordered_json::object_t entry;
  entry.reserve(5);
  entry.emplace_back("Origin", valueJson(difference.origin));
  entry.emplace_back("Destination", valueJson(difference.destination));
  entry.emplace_back("Cubic_Value", valueJson(difference.container));
  entry.emplace_back("Old_Rate", valueJson(difference.oldRate));
  entry.emplace_back("New_Rate", valueJson(difference.newRate));
  return objectOf(std::move(entry));
}

nlohmann::ordered_json differencesJson(const std::vector<Difference>& differences) {
  ordered_json::object_t numbered;
  numbered.reserve(differences.size());
  for (std::size_t i = 0; i < differences.size(); ++i) {
    numbered.emplace_back(std::to_string(i + 1), differenceJson(differences[i]));
  }
  return objectOf(std::move(numbered));
}

void writeDifferencesJson(std::ostream& out, const std::vector<Difference>& differences,
                          nlohmann::ordered_json::error_handler_t handler) {
  // The keys are decimal numbers, which JSON writes as they are.
  out << '{';
  for (std::size_t i = 0; i < differences.size(); ++i) {
    if (i > 0) out << ',';
    out << '"' << i + 1 << "\":" << differenceJson(differences[i]).dump(-1, ' ', false, handler);
  }
  out << '}';
}

}  // namespace ratedesk
