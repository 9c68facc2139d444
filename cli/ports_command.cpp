#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "carriers/hsud.h"
#include "carriers/oocl.h"
#include "carriers/port_report.h"
#include "carriers/port_table.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "compare/difference_json.h"
#include "sheets/desk/names.h"

namespace ratedesk::cli {

namespace {

// What a conversion run leaves for the report: its table and its counts.
struct PortRun {
  PortTable table;
  long long polMismatches = 0;
  long long podMismatches = 0;
};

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

constexpr std::array<Carrier, 2> kCarriers = {{{"oocl", ooclRun, true}, {"hsud", hsudRun, false}}};

nlohmann::ordered_json missJson(const PortMisses::Miss& miss) {
  nlohmann::ordered_json entry;
  entry["text"] = miss.text;
  entry["cells"] = miss.cells;
  entry["red_lines"] = miss.redLines;
  return entry;
}

nlohmann::ordered_json reportJson(const std::string& path, const PortRun& run, const PortMisses& misses,
                                  bool withDestinations) {
  const PortReport report = portReport(misses, run.table);
  nlohmann::ordered_json unmatched = nlohmann::ordered_json::array();
  for (const UnmatchedPort& port : report.ports) {
    nlohmann::ordered_json suggestions = nlohmann::ordered_json::array();
    for (const PortSuggestion& s : port.suggestions) {
      nlohmann::ordered_json suggestion;
      suggestion["name"] = s.name;
      suggestion["code"] = valueJson(s.code);
      suggestion["row"] = s.row;
      if (s.alias) {
        suggestion["alias"] = {{"name", *s.alias}, {"row", s.aliasRow}};
      } else {
        suggestion["alias"] = nullptr;
      }
      suggestions.push_back(std::move(suggestion));
    }
    nlohmann::ordered_json entry;
    entry["name"] = port.name;
    entry["text"] = port.text;
    entry["cells"] = port.cells;
    entry["red_lines"] = port.redLines;
    entry["suggestions"] = std::move(suggestions);
    entry["fix"] = portFix(port);
    unmatched.push_back(std::move(entry));
  }
  nlohmann::ordered_json result;
  result["file_name"] = fileNameStem(path);
  result["pol_mismatches"] = run.polMismatches;
  result["pod_mismatches"] = run.podMismatches;
  result["unmatched"] = std::move(unmatched);
  if (withDestinations) {
    result["unknown_destinations"] = nlohmann::ordered_json::array();
    for (const PortMisses::Miss& miss : report.destinations) result["unknown_destinations"].push_back(missJson(miss));
  }
  result["alias_warning"] = report.aliasWarning.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(report.aliasWarning);
  return result;
}

}  // namespace

// ports CARRIER FILE [--port-codes PATH]: the conversion run in memory, its
// unmatched port names printed with suggestions; nothing is written.
int portsCommand(const Args& args) {
  if (args.empty()) return usageError("ports needs a carrier: oocl or hsud");
  const Carrier* carrier = nullptr;
  for (const Carrier& c : kCarriers) {
    if (args[0] == c.name) carrier = &c;
  }
  if (carrier == nullptr) return usageError("ports: unknown carrier \"" + args[0] + "\" (oocl or hsud)");
  const std::string command = "ports " + args[0];
  const std::optional<FileWithPortCodes> operands = readFileWithPortCodes(command, Args(args.begin() + 1, args.end()));
  if (!operands) return kExitUsage;
  const std::string& file = operands->file;
  std::optional<ScopedPortTablePath> table;
  if (operands->portCodes) table.emplace(*operands->portCodes);
  // No dialog: the sheet is read from the path given.
  return runAndPrint({}, [&] {
    PortMisses misses;
    const PortRun run = carrier->run(file, misses);
    return reportJson(file, run, misses, carrier->notesDestinations);
  });
}

}  // namespace ratedesk::cli
