/*
 * Runs one carrier's conversion in memory and prints as JSON the port names that the port table
 * did not match. The command looks its first argument up in a small table of carriers; the
 * function found there runs the conversion, fills the caller's record of misses and returns the
 * port table with two counts. These go to the report writer, which works out the report and writes
 * it member by member, in the order a reader of the JSON sees. The conversion has to finish before
 * the report starts, so a failed one prints no partial JSON.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "carriers/hsud.h"
#include "carriers/oocl.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "compare/difference_json.h"
#include "sheets/desk/names.h"
#include "sheets/text/json_writer.h"

namespace ratedesk::cli {

namespace {

// What a conversion run leaves for the report: its table and its counts.
struct PortRun {
  PortTable table;
  long long polMismatches = 0;
  long long podMismatches = 0;
};

// Gives the conversion the caller's misses to fill, and moves the table out of the run, which ends
// with this function, so that the report can still read it.
PortRun ooclRun(const std::string& path, PortMisses& misses) {
  DropLines lines;  // the report needs no workbook
  OoclRun run = runOoclConversion(path, lines, &misses);
  return {std::move(run.table), run.counts.polMismatches, run.counts.podMismatches};
}

PortRun hsudRun(const std::string& path, PortMisses& misses) {
  DropLines lines;
  HsudRun run = runHsudConversion(path, lines, &misses);
  return {std::move(run.table), run.counts.polMismatches, run.counts.podMismatches};
}

struct Carrier {
  std::string_view name;
  PortRun (*run)(const std::string& path, PortMisses& misses);
  bool notesDestinations;  // its destinations come from a fixed table, not the port table
};

// A further carrier needs its row here and the array's size raised; the usage errors in
// portsCommand name the two carriers by hand.
constexpr std::array<Carrier, 2> kCarriers = {{{"oocl", ooclRun, true}, {"hsud", hsudRun, false}}};

void writeMiss(JsonWriter& json, const PortMisses::Miss& miss) {
  json.beginObject();
  json.key("text");
  json.string(miss.text);
  json.key("cells");
  json.beginArray();
  for (const std::string& cell : miss.cells) json.string(cell);
  json.endArray();
  json.key("red_lines");
  json.number(static_cast<std::int64_t>(miss.redLines));
  json.endObject();
}

void writeSuggestion(JsonWriter& json, const PortSuggestion& s) {
  json.beginObject();
  json.key("name");
  json.string(s.name);
  json.key("code");
  writeValueJson(json, s.code);
  json.key("row");
  json.number(static_cast<std::uint64_t>(s.row));
  json.key("alias");
  // The alias member is written either way, as an object or as null, so that each suggestion has
  // the same four members.
  if (s.alias) {
    json.beginObject();
    json.key("name");
    json.string(*s.alias);
    json.key("row");
    json.number(static_cast<std::uint64_t>(s.aliasRow));
    json.endObject();
  } else {
    json.null();
  }
  json.endObject();
}

void writePort(JsonWriter& json, const UnmatchedPort& port) {
  json.beginObject();
  json.key("name");
  json.string(port.name);
  json.key("text");
  json.string(port.text);
  json.key("cells");
  json.beginArray();
  for (const std::string& cell : port.cells) json.string(cell);
  json.endArray();
  json.key("red_lines");
  json.number(static_cast<std::int64_t>(port.redLines));
  // A port with one text or none gets no texts member at all, not an empty array.
  if (port.texts.size() > 1) {  // the cells read the key from different texts
    json.key("texts");
    json.beginArray();
    for (const MissText& t : port.texts) {
      json.beginObject();
      json.key("text");
      json.string(t.text);
      json.key("cells");
      json.beginArray();
      for (const std::string& cell : t.cells) json.string(cell);
      json.endArray();
      json.endObject();
    }
    json.endArray();
  }
  json.key("suggestions");
  json.beginArray();
  for (const PortSuggestion& s : port.suggestions) writeSuggestion(json, s);
  json.endArray();
  json.key("fix");
  json.string(portFix(port));
  json.endObject();
}

// The report, written a name at a time.
void writeReport(std::ostream& out, const std::string& path, const PortRun& run, const PortMisses& misses,
                 bool withDestinations) {
  const PortReport report = portReport(misses, run.table);
  JsonWriter json(out);
  json.beginObject();
  json.key("file_name");
  json.string(fileNameStem(path));
  json.key("pol_mismatches");
  json.number(static_cast<std::int64_t>(run.polMismatches));
  json.key("pod_mismatches");
  json.number(static_cast<std::int64_t>(run.podMismatches));
  json.key("unmatched");
  json.beginArray();
  for (const UnmatchedPort& port : report.ports) writePort(json, port);
  json.endArray();
  // Left out for hsud rather than written empty, so the member's presence depends on the carrier
  // and not on what was found.
  if (withDestinations) {
    json.key("unknown_destinations");
    json.beginArray();
    for (const PortMisses::Miss& miss : report.destinations) writeMiss(json, miss);
    json.endArray();
  }
  json.key("alias_warning");
  if (report.aliasWarning.empty()) {
    json.null();
  } else {
    json.string(report.aliasWarning);
  }
  json.endObject();
  json.raw("\n");
  json.flush();
}

}  // namespace

// ports CARRIER FILE [--port-codes PATH]: the conversion run in memory, its
// unmatched port names printed with suggestions; nothing is written.
int portsCommand(const Args& args) {
  // Both args[0] and args.begin() + 1 below need at least one argument.
  if (args.empty()) return usageError("ports needs a carrier: oocl or hsud");
  const Carrier* carrier = nullptr;
  for (const Carrier& c : kCarriers) {
    if (args[0] == c.name) carrier = &c;
  }
  if (carrier == nullptr) return usageError("ports: unknown carrier \"" + args[0] + "\" (oocl or hsud)");
  const std::string command = "ports " + args[0];
  // For ports oocl a.xlsx the command reads "ports oocl" and only a.xlsx is passed on as its
  // arguments.
  const std::optional<FileWithPortCodes> operands = readFileWithPortCodes(command, Args(args.begin() + 1, args.end()));
  if (!operands) return kExitUsage;
  const std::string& file = operands->file;
  // Held until the command returns, so that it covers the whole job below; without --port-codes
  // none is made.
  std::optional<ScopedPortTablePath> table;
  if (operands->portCodes) table.emplace(*operands->portCodes);
  // No dialog: the sheet is read from the path given.
  return runAndWrite({}, [&](std::ostream& out) {
    PortMisses misses;
    const PortRun run = carrier->run(file, misses);
    writeReport(out, file, run, misses, carrier->notesDestinations);
  });
}

}  // namespace ratedesk::cli
