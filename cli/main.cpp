// ratedesk-cli: the desktop program's jobs, headless and scriptable.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "sheets/platform/arguments.h"
#include "sheets/platform/memory.h"

namespace ratedesk::cli {

namespace {

// Printed as it stands: the text starts right after the opening parenthesis, so no blank line
// comes first, and a closing parenthesis directly followed by a double quote inside it would end
// the literal early.
constexpr std::string_view kUsage = R"(usage: ratedesk-cli COMMAND [ARGS]

Runs the jobs of the ratedesk desktop program without windows. File dialogs
are answered with the paths given here; message boxes are printed to stderr
as "TITLE: TEXT"; the job's result is printed to stdout as one JSON object.

commands:
  convert hyundai FILE
      Hyundai rate sheet into FILE-stem_Filled.xls and _CubicValues.xls.
      Prints {"elapsed_seconds", "path_stem", "lines"}.
  convert oocl FILE [--port-codes PATH]
      OOCL rate sheet (.xlsx, sheet "SB Rates") into _Filled.xlsx and
      _CubicValues.xlsx; the port table defaults to port_codes.xlsx in the
      working directory. Prints {"file_name", "lines", "pol_mismatches",
      "pod_mismatches"}.
  convert hsud FILE [--port-codes PATH]
      HSUD rate sheet (.xls or .xlsx) into FILE-stem_Filled.xls and
      _CubicValues.xls (both Office Open XML); the port table as for oocl.
      Prints {"file_name", "lines", "pol_mismatches", "pod_mismatches"}.
  diff OLD NEW
      Rate Difference Finder: the rates that changed from OLD to NEW (both
      Hyundai sheets); writes OLD-stem_Filled_updated.EXT and
      _CubicValues_updated.EXT. Prints {"differences", "old_file_name"}.
  changes OLD NEW [--csv | --xlsx OUT]
      What changed route by route from OLD to NEW (both Hyundai sheets):
      lines keyed by origin, via word and container, aligned within a key as
      a text comparison aligns lines. Prints {"old_file_name",
      "new_file_name", "summary", "lines": [{"origin", "via", "container",
      "class", "old_rate", "new_rate", "difference", "percent", "old_row",
      "new_row", "old_routing", "new_routing", "similar_key"}, ...]}; with
      --csv the lines as CSV; with --xlsx the report as the workbook OUT
      (sheets "Changes" and "Summary") and nothing printed.
  ports oocl|hsud FILE [--port-codes PATH]
      The port names of an OOCL or HSUD sheet that the port table lacks, read
      as convert reads them; writes nothing. Prints {"file_name",
      "pol_mismatches", "pod_mismatches", "unmatched": [{"name", "text",
      "cells", "red_lines", "suggestions": [{"name", "code", "row",
      "alias"}, ...], "fix"}, ...], "unknown_destinations" (oocl),
      "alias_warning"}; aliases from port_aliases.xlsx beside the table.
  feed FILE [--screen WxH] [--dry-run]
      Rate feeding: column A of FILE typed into the rate entry screen of the
      X display (the screen size is the display's unless --screen gives it).
      Prints {"value_count"}. With --dry-run (which needs --screen) nothing
      is sent: the input events are printed, one a line: "click X Y" (the
      fractional positions), "key Down", "type TEXT".
  dump FILE
      The first worksheet of FILE (.xls or .xlsx) as JSON:
      {"date1904", "rows", "cols", "cells": [[row, col, kind, value], ...]}.

options:
  --help     this text
  --version  the version
  --         ends a command's options: every argument after it is a file,
             e.g. ratedesk-cli feed --screen 1366x768 --dry-run -- -lead.xlsx

exit status: 0 success, 1 the job failed or its output could not be written
(reason on stderr), 2 usage error.
)";

}  // namespace

int jobFailed(const std::string& reason) {
  std::cerr << "ratedesk-cli: " << reason << '\n';
  return kExitFailed;
}

std::string outOfMemory() { return "the job ran out of memory: it needs " + outOfMemoryReason(); }

int usageError(const std::string& reason) {
  std::cerr << "ratedesk-cli: " << reason << "\n(ratedesk-cli --help lists the commands)\n";
  return kExitUsage;
}

// Picks the command by exact, case-sensitive comparison of the first argument and passes its exit
// code through. argv[0] is the program's name, so argc below 2 means that no command was given;
// that check also makes argv[1] and argv + 2 below valid.
int run(int argc, char** argv) {
  if (argc < 2) return usageError("no command given");
  const std::string_view command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (command == "--version") {
    std::cout << "ratedesk-cli " << RATEDESK_VERSION << '\n';
    return kExitOk;
  }
  // For diff a.xls b.xls argc is 4, and the range from argv + 2 to argv + 4 gives a.xls and b.xls.
  // With the command alone the range is empty, and the command is left to judge that.
  const Args args(argv + 2, argv + argc);
  if (command == "convert") return convertCommand(args);
  if (command == "diff") return diffCommand(args);
  if (command == "feed") return feedCommand(args);
  if (command == "dump") return dumpCommand(args);
  if (command == "ports") return portsCommand(args);
  if (command == "changes") return changesCommand(args);
  return usageError("unknown command \"" + std::string(command) + "\"");
}

}  // namespace ratedesk::cli

int main(int argc, char** argv) {
  using namespace ratedesk::cli;
  ratedesk::fitAllocatorToLimit();
  // Declared outside the try so that it still stands in for std::cout's buffer in the handlers and
  // at the last check; its destructor puts the previous buffer back when main returns.
  CheckedStdout out;
  int status = kExitFailed;
  try {
    // File names in UTF-8 on every system.
    std::vector<std::string> arguments = ratedesk::programArguments(argc, argv);
    // An argv made over the strings' own storage: arguments must not grow, nor its strings change,
    // while run reads these pointers.
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    // Ends the array with a null pointer, as argv ends; the count given to run is that of
    // arguments, so it leaves the null out.
    pointers.push_back(nullptr);
    status = run(static_cast<int>(arguments.size()), pointers.data());
  } catch (const std::bad_alloc&) {
    // This handler has to come before the one for std::exception, from which std::bad_alloc
    // derives. runAndWrite already turns a job's Failure or memory error into an exit code, so
    // what arrives here was thrown outside it or is of another type.
    status = jobFailed(outOfMemory());
  } catch (const std::exception& e) {
    status = jobFailed(e.what());
  }
  // Success only when every byte of the output reached its file.
  const std::string unwritten = out.unwritten();
  // A status of 1 or 2 is kept, with no second reason printed. Only a success is turned: with
  // --help sent to a full disk, run returns 0, unwritten is not empty, and the process exits with
  // 1.
  return status == kExitOk && !unwritten.empty() ? jobFailed(unwritten) : status;
}
