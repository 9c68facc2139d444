/*
 * Writes the change report to a stream, as one JSON object or as a CSV table. The public overloads
 * hand both report types to one template for each format, which needs only a forEach, so each line
 * goes out as it is visited and none is collected here. Every cell value passes through writeShown
 * for JSON or csvValue for CSV, and these decide how its kind appears. What a line lacks becomes
 * null in JSON and an empty field in CSV.
 */
#include "compare/change_report_text.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "compare/difference_json.h"
#include "sheets/text/json_writer.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

// A value of the report: a boolean as true or false, an error by its name
// ("#N/A"), as a spreadsheet shows them; text and numbers as writeValueJson.
void writeShown(JsonWriter& json, const Value& value) {
  // Booleans and errors must be caught before writeValueJson, which would write them as integers,
  // a true as its number instead of the word.
  if (value.kind() == CellKind::Boolean) return json.boolean(value.number() != 0.0);
  if (value.kind() == CellKind::Error) return json.string(errorName(value));
  writeValueJson(json, value);
}

// Null means that the line has no such rate at all. A rate that was read from an empty cell is
// present, and comes out as a string.
void writeOptional(JsonWriter& json, const std::optional<Value>& value) {
  if (value) return writeShown(json, *value);
  json.null();
}

void writeOptional(JsonWriter& json, const std::optional<double>& number) {
  // JSON has no notation for infinity or NaN, so these become null too.
  if (!number || !std::isfinite(*number)) return json.null();
  json.number(*number);
}

void writeRow(JsonWriter& json, const std::optional<LinePlace>& place) {
  if (!place) return json.null();
  json.number(std::uint64_t{place->row});
}

void writeRouting(JsonWriter& json, const std::optional<LinePlace>& place) {
  if (!place) return json.null();
  writeShown(json, place->routing);
}

// ---- CSV --------------------------------------------------------------------

std::string shortestNumber(double number) {
  // to_chars would spell these out as "inf" or "nan"; the field stays empty instead.
  if (!std::isfinite(number)) return {};
  char text[64];
  // Negative zero compares equal to 0.0 and is replaced, so it prints "0" and not "-0". Without a
  // format argument to_chars takes the shorter of plain and exponent notation: 1000 gives "1000",
  // but 100000 gives "1e+05". The longest double takes 24 characters, so the buffer cannot run out
  // and ec needs no check.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number == 0.0 ? 0.0 : number);
  return std::string(text, end);
}

std::string csvField(std::string_view raw) {
  std::string text = validUtf8(raw);
  if (!text.empty() &&
      (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@' || text[0] == '\t' || text[0] == '\r')) {
    // Added before the quoting below, so that the apostrophe ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1".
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

// Numbers do not pass through csvField, so a rate of -200 stays -200, while the text "-200" gets
// the apostrophe.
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

// The summary precedes the lines, so the counts must be complete before the walk begins; they
// cannot be added up during it.
template <class Report>
void writeJsonOf(std::ostream& out, const Report& report, const ChangeCounts& counts, std::string_view oldFileName,
                 std::string_view newFileName) {
  JsonWriter json(out);
  json.beginObject();
  json.key("old_file_name");
  json.string(oldFileName);
  json.key("new_file_name");
  json.string(newFileName);
  json.key("summary");
  json.beginObject();
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    json.key(changeClassName(static_cast<ChangeClass>(c)));
    json.number(std::uint64_t{counts[c]});
  }
  json.endObject();
  json.key("lines");
  json.beginArray();
  report.forEach([&](const RouteChange& line) {
    json.beginObject();
    json.key("origin");
    writeShown(json, line.origin);
    json.key("via");
    writeShown(json, line.via);
    json.key("container");
    writeShown(json, line.container);
    json.key("class");
    json.string(changeClassName(line.change));
    json.key("old_rate");
    writeOptional(json, line.oldRate);
    json.key("new_rate");
    writeOptional(json, line.newRate);
    json.key("difference");
    writeOptional(json, line.difference);
    json.key("percent");
    writeOptional(json, line.percent);
    json.key("old_row");
    writeRow(json, line.oldPlace);
    json.key("new_row");
    writeRow(json, line.newPlace);
    json.key("old_routing");
    writeRouting(json, line.oldPlace);
    json.key("new_routing");
    writeRouting(json, line.newPlace);
    json.key("similar_key");
    json.boolean(line.similarKey);
    json.endObject();
  });
  json.endArray();
  json.endObject();
  // The newline goes through the writer, not straight to the stream, because the writer buffers:
  // written to out directly, it could land ahead of text still held back. The flush then hands
  // over the rest.
  json.raw("\n");
  json.flush();
}

template <class Report>
void writeCsvOf(std::ostream& out, const Report& report) {
  out << "origin,via,container,class,old_rate,new_rate,difference,percent,old_row,new_row,old_routing,new_routing,"
         "similar_key\r\n";
  const auto row = [](const std::optional<LinePlace>& place) { return place ? std::to_string(place->row) : ""; };
  const auto routing = [](const std::optional<LinePlace>& place) { return place ? csvValue(place->routing) : ""; };
  report.forEach([&](const RouteChange& line) {
    // These fields must keep the order of the header row above. The class name and the row numbers
    // need no csvField, as they hold no comma, quote or line break.
    out << csvValue(line.origin) << ',' << csvValue(line.via) << ',' << csvValue(line.container) << ','
        << changeClassName(line.change) << ',' << (line.oldRate ? csvValue(*line.oldRate) : "") << ','
        << (line.newRate ? csvValue(*line.newRate) : "") << ','
        << (line.difference ? shortestNumber(*line.difference) : "") << ','
        << (line.percent ? shortestNumber(*line.percent) : "") << ',' << row(line.oldPlace) << ',' << row(line.newPlace)
        << ',' << routing(line.oldPlace) << ',' << routing(line.newPlace) << ',' << (line.similarKey ? "yes" : "")
        << "\r\n";
  });
}

}  // namespace

void writeChangeReportJson(std::ostream& out, const ChangeReport& report, std::string_view oldFileName,
                           std::string_view newFileName) {
  writeJsonOf(out, report, report.counts, oldFileName, newFileName);
}

void writeChangeReportJson(std::ostream& out, const RouteChanges& report, std::string_view oldFileName,
                           std::string_view newFileName) {
  writeJsonOf(out, report, report.counts(), oldFileName, newFileName);
}

void writeChangeReportCsv(std::ostream& out, const ChangeReport& report) { writeCsvOf(out, report); }

void writeChangeReportCsv(std::ostream& out, const RouteChanges& report) { writeCsvOf(out, report); }

}  // namespace ratedesk
