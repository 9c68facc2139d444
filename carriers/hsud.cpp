#include "carriers/hsud.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "carriers/port_job.h"
#include "carriers/port_line.h"
#include "sheets/errors.h"
#include "sheets/white_space.h"
#include "sheets/workbook.h"

namespace ratedesk {

namespace {

// Columns of the rate sheet, counted from 0.
constexpr std::size_t kPolColumn = 7;       // H
constexpr std::size_t kPodColumn = 12;      // M
constexpr std::size_t kContainerSize = 17;  // R
constexpr std::size_t kContainerType = 18;  // S
constexpr std::size_t kRateColumn = 29;     // AD

// The table starts three rows below the last "POL" label: two heading rows
// lie between.
constexpr std::size_t kFirstDataRowOffset = 3;

constexpr std::string_view kPolLabel = "POL";
constexpr std::string_view kValidityLabel = "Agr. Eff. Date";

// What every HSUD rate line carries in the template.
constexpr std::array<FixedText, 4> kFixedCells = {{
    {template_column::kMode, "SEA"},
    {template_column::kCurrency, "USD"},
    {template_column::kContainerClass, "N"},
    {template_column::kServiceLevel, "STD"},
}};

bool isLabel(const CellView& cell, std::string_view label) { return cell.kind == CellKind::Text && cell.text == label; }

// The codes of the names in order up to the first one that codeOf misses;
// then the whole location text, and the flag.
template <class CodeOf>
LocationResult mapLocation(std::string_view location, CodeOf&& codeOf) {
  LocationResult result;
  for (std::string_view name : locationNames(location)) {
    const Value* code = codeOf(name);
    if (code == nullptr) {
      result.entries.push_back(Value::text(std::string(location)));
      result.mismatch = true;
      break;
    }
    result.entries.push_back(*code);
  }
  return result;
}

// The validity dates as read, from right of and below their label.
struct Validity {
  Value start;
  Value expiry;
};

// The last row holding "POL" and the dates of the last row holding
// "Agr. Eff. Date" (its leftmost label); a label whose dates would lie outside
// the sheet fails at once.
struct Labels {
  std::optional<std::size_t> polRow;
  std::optional<Validity> validity;
};

Labels scanLabels(const Sheet& sheet) {
  Labels labels;
  std::optional<std::size_t> validitySeen;  // the row of the last validity label
  sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
    if (labels.polRow != row && isLabel(cell, kPolLabel)) labels.polRow = row;
    if (validitySeen != row && isLabel(cell, kValidityLabel)) {
      validitySeen = row;
      const std::string where = "the \"" + std::string(kValidityLabel) + "\" label in cell " + cellName(row, col);
      if (col + 1 >= sheet.cols()) {
        throw SheetError(where + " stands in the sheet's last column: there is no start date to its right");
      }
      if (row + 1 >= sheet.rows()) {
        throw SheetError(where + " stands in the sheet's last row: there is no expiry date below the start date");
      }
      labels.validity = Validity{sheet.at(row, col + 1), sheet.at(row + 1, col + 1)};
    }
  });
  return labels;
}

// The text of a port cell; an empty cell is the empty text.
std::string_view portText(const Sheet& sheet, std::size_t row, std::size_t col) {
  const CellView cell = sheet.view(row, col);
  if (cell.kind == CellKind::Empty) return {};
  if (cell.kind == CellKind::Text) return cell.text;
  const char* what = cell.kind == CellKind::Number    ? "a number"
                     : cell.kind == CellKind::Boolean ? "a true/false value"
                                                      : "an error value";
  throw SheetError("cell " + cellName(row, col) + " holds " + what + " (" + cellText(sheet.at(row, col)) +
                   "), not a text of port names");
}

// Port texts are read up to their first "(": one more at the end makes the
// name after the last "," count.
std::string closed(std::string_view text) { return std::string(text) + "("; }

// Notes the names of a red location text that the table lacks.
void noteMissingNames(PortMisses& misses, std::string_view location, const PortTable& table, std::size_t row,
                      std::size_t col, long long redLines, PortRole role) {
  std::vector<PortMisses::Name> missing;
  for (const std::string_view name : locationNames(location)) {
    if (table.lookup(name) == nullptr) missing.push_back({name, name});
  }
  misses.note(missing, row, col, redLines, role);
}

// The lines of one data row: every POL entry with every POD entry.
void addRow(HsudCounts& out, LineSink& sink, const Sheet& sheet, std::size_t row, const LocationResult& pol,
            const LocationResult& pod, const std::optional<Validity>& validity) {
  if (pol.entries.empty() || pod.entries.empty()) return;
  if (!validity) {
    throw SheetError("the rate lines of row " + std::to_string(row + 1) + " need the validity dates: no cell holds \"" +
                     std::string(kValidityLabel) + "\"");
  }
  RateLine line;
  std::string containerText = cellText(sheet.at(row, kContainerSize));  // R is read before S
  containerText += cellText(sheet.at(row, kContainerType));
  line.container = Value::text(std::move(containerText));
  line.rate = sheet.at(row, kRateColumn);
  line.startDate = validity->start;
  line.expiryDate = validity->expiry;
  line.fixedTexts = kFixedCells;
  line.originMissing = pol.mismatch;
  line.destinationMissing = pod.mismatch;
  line.source = {row, sheet.at(row, kPolColumn), sheet.at(row, kPodColumn), Value()};
  for (const Value& origin : pol.entries) {
    for (const Value& destination : pod.entries) {
      line.origin = origin;
      line.destination = destination;
      requireWritable(line);
      sink.add(line);
      ++out.lineCount;
      if (pol.mismatch) ++out.polMismatches;
      if (pod.mismatch) ++out.podMismatches;
    }
  }
}

}  // namespace

std::vector<std::string_view> locationNames(std::string_view location) {
  std::vector<std::string_view> names;
  std::size_t start = 0;  // where the current name began
  for (std::size_t i = 0; i < location.size(); ++i) {
    const char c = location[i];
    if (c == '(' || c == ',') names.push_back(trimWhiteSpace(location.substr(start, i - start)));
    if (c == '(') return names;
    if (c == ',' || c == ':') start = i + 1;
  }
  return names;  // the name after the last "," is never closed
}

LocationResult destinationMap(const std::vector<Value>& abbriviation, const std::vector<Value>& origin,
                              std::string_view location) {
  if (abbriviation.size() != origin.size()) throw SheetError("the port table's code and name lists differ in length");
  return mapLocation(location, [&](std::string_view name) -> const Value* {
    for (std::size_t p = 0; p < origin.size(); ++p) {
      if (origin[p].isText() && origin[p].text() == name) return &abbriviation[p];
    }
    return nullptr;
  });
}

LocationResult destinationMap(const PortTable& table, std::string_view location) {
  return mapLocation(location, [&](std::string_view name) { return table.lookup(name); });
}

HsudCounts convertHsud(const Sheet& sheet, const PortTable& table, LineSink& sink, PortMisses* misses) {
  HsudCounts out;
  const Labels labels = scanLabels(sheet);
  if (!labels.polRow) throw SheetError("no cell holds \"POL\": this is not an HSUD rate sheet");

  for (std::size_t row = *labels.polRow + kFirstDataRowOffset; row < sheet.rows(); ++row) {
    const std::string_view polText = portText(sheet, row, kPolColumn);
    const std::string_view podText = portText(sheet, row, kPodColumn);
    const std::string polLocation = closed(polText);
    const LocationResult pol = destinationMap(table, polLocation);
    // A single destination has no "," after it; closing the text keeps it. An
    // empty cell names no destination, so its row writes no line.
    const std::string podLocation = podText.empty() ? std::string() : closed(podText);
    const LocationResult pod = podText.empty() ? LocationResult{} : destinationMap(table, podLocation);
    addRow(out, sink, sheet, row, pol, pod, labels.validity);
    if (misses != nullptr) {
      const auto lines = static_cast<long long>(pol.entries.size() * pod.entries.size());
      if (pol.mismatch && lines > 0)
        noteMissingNames(*misses, polLocation, table, row, kPolColumn, lines, PortRole::Loading);
      if (pod.mismatch && lines > 0)
        noteMissingNames(*misses, podLocation, table, row, kPodColumn, lines, PortRole::Destination);
    }
  }
  return out;
}

HsudConversion convertHsud(const Sheet& sheet, const PortTable& table, PortMisses* misses) {
  HsudConversion conversion;
  CollectLines lines(conversion.lines);
  static_cast<HsudCounts&>(conversion) = convertHsud(sheet, table, lines, misses);
  return conversion;
}

RateBooks HsudConversion::books() const { return rateBooks(lines, kPortCubicLayout); }

HsudRun runHsudConversion(const std::string& path, LineSink& sink, PortMisses* misses) {
  HsudRun run;
  const Sheet sheet = openFirstSheet(path);
  run.table = loadPortTable(PortNames::Hsud);
  run.counts = convertHsud(sheet, run.table, sink, misses);
  return run;
}

ConversionSummary Excel_HSUD_Dizazid() {
  return runPortJob("Select HSUD Excel Sheet", JobKind::Hsud, runHsudConversion,
                    [](const HsudCounts& c) -> long long { return c.lineCount; });
}

}  // namespace ratedesk
