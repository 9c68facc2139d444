/*
 * Runs one carrier's conversion and prints its summary as JSON. convertCommand finds the carrier
 * in kCarriers and passes the remaining arguments to its function, which checks them before any
 * job starts. The jobs take no parameters, so the file reaches them through the paths given to
 * runAndPrint.
 */
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "carriers/hsud.h"
#include "carriers/hyundai.h"
#include "carriers/oocl.h"
#include "carriers/port_table.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"

namespace ratedesk::cli {

namespace {

// convert CARRIER FILE [--port-codes PATH] for the carriers whose conversion
// looks ports up in the port table.
int convertWithPortTable(std::string_view carrier, ConversionSummary (*job)(), const Args& args) {
  const std::string command = "convert " + std::string(carrier);
  const std::optional<FileWithPortCodes> operands = readFileWithPortCodes(command, args);
  if (!operands) return kExitUsage;
  const std::string& file = operands->file;
  // Declared outside the lambda so that the other location is still in force while job runs.
  // Without --port-codes it stays empty and the current location stands.
  std::optional<ScopedPortTablePath> table;
  if (operands->portCodes) table.emplace(*operands->portCodes);
  return runAndPrint({file}, [&] {
    const ConversionSummary summary = job();
    // ordered_json keeps the keys in the order they are added here, the order the usage text
    // gives.
    nlohmann::ordered_json result;
    result["file_name"] = summary.fileName;
    result["lines"] = summary.lines;
    result["pol_mismatches"] = summary.polMismatches;
    result["pod_mismatches"] = summary.podMismatches;
    return result;
  });
}

int convertOocl(const Args& args) { return convertWithPortTable("oocl", Excel_OOCL, args); }
int convertHsud(const Args& args) { return convertWithPortTable("hsud", Excel_HSUD_Dizazid, args); }

// convert hyundai FILE
int convertHyundai(const Args& args) {
  std::vector<std::string> files;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    if (reader.isOption(arg, "--")) return usageError("convert hyundai: unknown option " + arg);
    files.push_back(arg);
  }
  if (files.size() != 1) return usageError("convert hyundai takes one FILE");
  return runAndPrint(files, [] {
    const HyundaiSummary summary = Excel_Hyunday();
    nlohmann::ordered_json result;
    result["elapsed_seconds"] = summary.elapsedSeconds;
    result["path_stem"] = summary.pathStem;
    result["lines"] = summary.lines;
    return result;
  });
}

struct Carrier {
  std::string_view name;
  int (*convert)(const Args& args);  // the arguments after the carrier's name
};

// A new carrier needs its entry here and its name in the two usage errors of convertCommand, which
// spell the list out.
constexpr std::array<Carrier, 3> kCarriers = {{
    {"hyundai", convertHyundai},
    {"oocl", convertOocl},
    {"hsud", convertHsud},
}};

}  // namespace

int convertCommand(const Args& args) {
  if (args.empty()) return usageError("convert needs a carrier: hyundai, oocl or hsud");
  for (const Carrier& carrier : kCarriers) {
    // The match is exact, case included. The carrier's name is dropped: "oocl" "a.xlsx" reaches
    // convertOocl as "a.xlsx" alone.
    if (args[0] == carrier.name) return carrier.convert(Args(args.begin() + 1, args.end()));
  }
  return usageError("convert: unknown carrier \"" + args[0] + "\" (hyundai, oocl or hsud)");
}

}  // namespace ratedesk::cli
