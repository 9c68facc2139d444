#include "compare/change_report_text.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "compare/difference_json.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

// A value of the report: a boolean as true or false, an error by its name
// ("#N/A"), as a spreadsheet shows them; text and numbers as valueJson.
nlohmann::ordered_json shownJson(const Value& value) {
  if (value.kind() == CellKind::Boolean) return value.number() != 0.0;
  if (value.kind() == CellKind::Error) return errorName(value);
  return valueJson(value);
}

nlohmann::ordered_json optionalJson(const std::optional<Value>& value) {
  return value ? shownJson(*value) : nlohmann::ordered_json();
}

nlohmann::ordered_json rowJson(const std::optional<LinePlace>& place) {
  return place ? nlohmann::ordered_json(place->row) : nlohmann::ordered_json();
}

nlohmann::ordered_json routingJson(const std::optional<LinePlace>& place) {
  return place ? shownJson(place->routing) : nlohmann::ordered_json();
}

nlohmann::ordered_json optionalJson(const std::optional<double>& number) {
  if (!number || !std::isfinite(*number)) return nlohmann::ordered_json();
  return *number;
}

std::string dump(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ---- CSV --------------------------------------------------------------------

std::string shortestNumber(double number) {
  if (!std::isfinite(number)) return {};
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number == 0.0 ? 0.0 : number);
  return std::string(text, end);
}

std::string csvField(std::string_view raw) {
  std::string text = validUtf8(raw);
  if (!text.empty() &&
      (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' || text[0] == '\r')) {
    text.insert(0, 1, '\'');
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::string csvValue(const Value& value) {
  switch (value.kind()) {
    case CellKind::Number: return shortestNumber(value.number());
    case CellKind::Boolean:
    case CellKind::Error: return shownText(value);
    case CellKind::Empty:
    case CellKind::Text: break;
  }
  return csvField(value.text());
}

}  // namespace

void writeChangeReportJson(std::ostream& out, const ChangeReport& report, std::string_view oldFileName,
                           std::string_view newFileName) {
  nlohmann::ordered_json head;
  head["old_file_name"] = std::string(oldFileName);
  head["new_file_name"] = std::string(newFileName);
  nlohmann::ordered_json summary;
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    summary[std::string(changeClassName(static_cast<ChangeClass>(c)))] = report.counts[c];
  }
  head["summary"] = std::move(summary);
  head["lines"] = nlohmann::ordered_json::array();
  // The head with its empty list, then the lines written into the list.
  std::string text = dump(head);
  out << text.substr(0, text.size() - 2);
  for (std::size_t i = 0; i < report.lines.size(); ++i) {
    const RouteChange& line = report.lines[i];
    nlohmann::ordered_json entry;
    entry["origin"] = shownJson(line.origin);
    entry["via"] = shownJson(line.via);
    entry["container"] = shownJson(line.container);
    entry["class"] = std::string(changeClassName(line.change));
    entry["old_rate"] = optionalJson(line.oldRate);
    entry["new_rate"] = optionalJson(line.newRate);
    entry["difference"] = optionalJson(line.difference);
    entry["percent"] = optionalJson(line.percent);
    entry["old_row"] = rowJson(line.oldPlace);
    entry["new_row"] = rowJson(line.newPlace);
    entry["old_routing"] = routingJson(line.oldPlace);
    entry["new_routing"] = routingJson(line.newPlace);
    entry["similar_key"] = line.similarKey;
    out << (i == 0 ? "" : ",") << dump(entry);
  }
  out << "]}\n";
}

void writeChangeReportCsv(std::ostream& out, const ChangeReport& report) {
  out << "origin,via,container,class,old_rate,new_rate,difference,percent,old_row,new_row,old_routing,new_routing,"
         "similar_key\r\n";
  const auto row = [](const std::optional<LinePlace>& place) { return place ? std::to_string(place->row) : ""; };
  const auto routing = [](const std::optional<LinePlace>& place) { return place ? csvValue(place->routing) : ""; };
  for (const RouteChange& line : report.lines) {
    out << csvValue(line.origin) << ',' << csvValue(line.via) << ',' << csvValue(line.container) << ','
        << changeClassName(line.change) << ',' << (line.oldRate ? csvValue(*line.oldRate) : "") << ','
        << (line.newRate ? csvValue(*line.newRate) : "") << ','
        << (line.difference ? shortestNumber(*line.difference) : "") << ','
        << (line.percent ? shortestNumber(*line.percent) : "") << ',' << row(line.oldPlace) << ',' << row(line.newPlace)
        << ',' << routing(line.oldPlace) << ',' << routing(line.newPlace) << ',' << (line.similarKey ? "yes" : "")
        << "\r\n";
  }
}

}  // namespace ratedesk
